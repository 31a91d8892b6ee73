#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <fstream>
#include <string>
#include <thread>

#include "platform/base/Exceptions.h"
#include "platform/clipboard/Clipboard.h"
#include "platform/clipboard/x11/ClipboardImageX11.h"
#include "platform/graphics/Bitmap.h"

namespace {

long ResidentKib() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  return -1;
}

}  // namespace

// Every copy starts a worker; one that has ended must not keep its stack
// until the program ends.
TEST(ClipboardWorkersTest, WorkersThatEndedDoNotAccumulate) {
  auto runOne = [] {
    std::atomic<bool> ran{false};
    TClipboardWorkers::Start([&ran] { ran = true; });
    while (!ran) std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  };
  for (int i = 0; i < 20; ++i) runOne();  // the allocator's caches settle
  long before = ResidentKib();
  for (int i = 0; i < 300; ++i) runOne();
  EXPECT_LT(ResidentKib() - before, 1024) << "KiB more after 300 workers";
  TClipboardWorkers::JoinAll();
}

// Before the toolkit starts (or without a display) the clipboard is the
// null one: nothing offered, the rest refused with the clipboard's message.
TEST(ClipboardWithoutDisplay, OffersNothingAndRefusesTheRest) {
  EXPECT_FALSE(Clipboard().HasFormat(CF_BITMAP));
  EXPECT_FALSE(Clipboard().HasFormat(CF_TEXT));
  TBitmap image;
  image.SetSize(2, 2);
  auto expectRefused = [](const std::function<void()>& call) {
    try {
      call();
      ADD_FAILURE() << "not refused";
    } catch (const EClipboardException& e) {
      EXPECT_STREQ(e.what(), RtlText::SCannotOpenClipboard);
    }
  };
  expectRefused([&] { Clipboard().CopyFrom(&image); });
  expectRefused([&] { Clipboard().CopyInto(image); });
  expectRefused([] { Clipboard().AsText(); });
  expectRefused([] { Clipboard().SetAsText("text"); });
  HandClipboardToManager();
  ShutDownClipboard();
}
