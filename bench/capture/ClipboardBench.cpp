// The clipboard on a real screenshot: a 3840 x 2160 desktop with real X
// programs on it, captured through the window device context.
//   CopyToFirstByte      Ctrl+C (the copy handler's call), then another
//                        client's request: time to its first byte of image/png
//                        and of image/bmp, the longest a _NET_WM_PING waited
//                        meanwhile, and the resident memory the first copy
//                        added (in 32-bit image sizes, before anyone asked
//                        for BMP); run first, before other allocations
//   ClipboardPngLevel/N  time and size of the PNG at each compression level
//                        (for the clipboard's choice; saved files use 7)
// Needs a 4K display with a window manager:
//   tests/gui/with-display.sh --size 3840x2160 build/bench/capture/clipboard_bench
// OSTRANE_BENCH_WALLPAPER=image puts a wallpaper behind the programs;
// OSTRANE_BENCH_SCREENSHOT=file.png keeps the screenshot measured.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "bench/capture/ClipboardRequestor.h"
#include "platform/base/Streams.h"
#include "platform/clipboard/Clipboard.h"
#include "platform/clipboard/x11/ClipboardImageX11.h"
#include "platform/controls/FormReader.h"
#include "platform/controls/Forms.h"
#include "platform/desktop/Desktop.h"
#include "platform/graphics/Bitmap.h"
#include "png/PngCodec.h"
#include "png/PngObject.h"
#include "tests/gui_support/TestPing.h"
#include "tests/gui_support/TestProcess.h"

namespace {

using namespace std::chrono_literals;
using TClock = std::chrono::steady_clock;

// As the program registers it (app/main.cpp).
constexpr uint8_t kClipboardLevel = 1;

TBitmap* GScreenshot = nullptr;
TForm* GForm = nullptr;

double Ms(TClock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

void Pump(TClock::duration d) {
  auto end = TClock::now() + d;
  while (TClock::now() < end) {
    Application->ProcessMessages();
    std::this_thread::sleep_for(1ms);
  }
}

long ResidentBytes() {
  std::ifstream statm("/proc/self/statm");
  long size = 0, resident = 0;
  statm >> size >> resident;
  return resident * sysconf(_SC_PAGESIZE);
}


// The time the other client waits while the form's thread runs its loop.
std::optional<TClock::duration> RequestWhilePumping(const char* target, TClock::time_point from) {
  std::optional<TClock::duration> result;
  std::atomic<bool> done = false;
  std::thread client([&] {
    bench::TClipboardRequestor requestor;
    result = requestor.FirstByte(target, from);
    done = true;
  });
  while (!done) {
    Application->ProcessMessages();
    std::this_thread::sleep_for(200us);
  }
  client.join();
  return result;
}

void CopyToFirstByte(benchmark::State& state) {
  double copyMs = 0, pngMs = 0, bmpMs = 0, longest = 0, growth = -1;
  const double imageSize = 4.0 * GScreenshot->Width() * GScreenshot->Height();
  for (auto _ : state) {
    Clipboard().Clear();
    Pump(300ms);
    GuiTest::TPingProbe probe(GForm->Handle().Value, 5ms);
    Pump(100ms);
    long before = ResidentBytes();
    auto start = TClock::now();
    Clipboard().Assign(*GScreenshot);
    copyMs = Ms(TClock::now() - start);
    auto png = RequestWhilePumping("image/png", start);
    pngMs = png ? Ms(*png) : -1;
    Pump(200ms);
    // The first copy's: later ones reuse what the allocator kept.
    if (growth < 0) growth = (ResidentBytes() - before) / imageSize;
    auto bmp = RequestWhilePumping("image/bmp", TClock::now());
    bmpMs = bmp ? Ms(*bmp) : -1;
    Pump(100ms);
    longest = static_cast<double>(probe.LongestWait().count());
    state.SetIterationTime(pngMs / 1000.0);
  }
  state.counters["copy_ms"] = copyMs;
  state.counters["png_first_byte_ms"] = pngMs;
  state.counters["bmp_first_byte_ms"] = bmpMs;
  state.counters["longest_unanswered_ms"] = longest;
  state.counters["memory_added_images"] = growth;
}
BENCHMARK(CopyToFirstByte)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

void ClipboardPngLevel(benchmark::State& state) {
  TPNGObject png;
  png.SetCompressionLevel(static_cast<uint8_t>(state.range(0)));
  png.CopyFrom(GScreenshot);
  size_t bytes = 0;
  for (auto _ : state) {
    TMemoryStream stream;
    png.WriteToStream(stream);
    bytes = stream.Bytes().size();
  }
  state.counters["bytes"] = static_cast<double>(bytes);
  state.counters["ratio_%"] = 100.0 * bytes / (GScreenshot->Width() * GScreenshot->Height() * 3.0);
}
BENCHMARK(ClipboardPngLevel)->DenseRange(1, 9)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// Real programs on the desktop, drawn by their toolkits.
std::vector<GuiTest::TTestProcess> StartDesktopPrograms() {
  std::vector<GuiTest::TTestProcess> programs;
  const std::vector<std::vector<std::string>> commands = {
      {"xmessage", "-file", "README.md", "-geometry", "+60+60"},
      {"xfontsel", "-geometry", "1400x700+1500+80"},
      {"xclock", "-geometry", "300x300+3300+1600"},
      {"xlogo", "-geometry", "500x400+200+1500"},
      {"xcalc", "-geometry", "+2800+900"},
  };
  // A desktop wallpaper (any image ImageMagick reads) makes the screenshot
  // more like a user's.
  if (const char* wallpaper = std::getenv("OSTRANE_BENCH_WALLPAPER"))
    GuiTest::RunCommand({"display", "-window", "root", wallpaper}, "", 20s);
  for (const auto& argv : commands) {
    try {
      programs.emplace_back(argv, "/dev/null");
    } catch (const std::exception&) {
    }
  }
  return programs;
}

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("DISPLAY")) {
    std::fprintf(stderr, "clipboard_bench needs a display: run it through tests/gui/with-display.sh\n");
    return 0;
  }
  TApplicationScope scope(argc, argv);
  RegisterStandardComponents();
  PngCodecStartup();
  RegisterClipboardImageFormat("image/png", TGraphicClass::Of<TPNGObject>(), [](TGraphic& graphic) {
    static_cast<TPNGObject&>(graphic).SetCompressionLevel(kClipboardLevel);
  });
  Application->Initialize();
  benchmark::Initialize(&argc, argv);
  {
    auto programs = StartDesktopPrograms();
    TForm form(nullptr);
    form.SetBounds(1000, 900, 737, 529);
    form.Show();
    Pump(1500ms);
    HWND desktop = GetDesktopWindow();
    RECT rect;
    GetWindowRect(desktop, &rect);
    TBitmap screenshot;
    screenshot.SetSize(rect.right - rect.left, rect.bottom - rect.top);
    HDC dc = GetWindowDC(desktop);
    BitBlt(screenshot.Canvas().Handle(), 0, 0, screenshot.Width(), screenshot.Height(), dc, 0, 0, SRCCOPY);
    ReleaseDC(desktop, dc);
    if (const char* path = std::getenv("OSTRANE_BENCH_SCREENSHOT")) {
      TPNGObject png;
      png.CopyFrom(&screenshot);
      TMemoryStream stream;
      png.WriteToStream(stream);
      stream.SaveToFile(path);
    }
    GScreenshot = &screenshot;
    GForm = &form;
    benchmark::RunSpecifiedBenchmarks();
    Clipboard().Clear();
    GScreenshot = nullptr;
    GForm = nullptr;
  }
  benchmark::Shutdown();
  UnregisterClipboardImageFormat("image/png");
  PngCodecShutdown();
  return 0;
}
