// A desktop portal backend for tests: the screenshot interface, answered
// as the file "mode" in the folder of OSTRANE_TEST_PORTAL_STATE says, and
// the access dialog, always granted. Each screenshot request is noted in
// "requests" there. Modes: picture (the default), cancel, other (code 2),
// silent (never answers), damaged (a cut PNG), missing (no file), old (a
// picture whose file was written an hour ago).

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/desktop/DBusClient.h"
#include "platform/graphics/Bitmap.h"
#include "png/PngCodec.h"
#include "png/PngObject.h"
#include "tests/gui_portal/PortalPicture.h"

namespace {

constexpr const char* BusName = "org.ostrane.TestPortal";

std::string State(const std::string& name) {
  return std::string(std::getenv("OSTRANE_TEST_PORTAL_STATE")) + "/" + name;
}

std::string Mode() {
  std::ifstream file(State("mode"));
  std::string mode;
  return file >> mode ? mode : "picture";
}

void WritePicture(bool interactive, const std::string& path) {
  const PortalPicture::TSize size = PortalPicture::SizeOf(interactive);
  TBitmap bitmap;
  bitmap.SetPixelFormat(TPixelFormat::pf24bit);
  bitmap.SetSize(size.Width, size.Height);
  for (int y = 0; y < size.Height; ++y) {
    auto* row = static_cast<uint8_t*>(bitmap.ScanLine(y));
    for (int x = 0; x < size.Width; ++x) {
      const uint32_t rgb = PortalPicture::Pixel(interactive, x, y);
      row[3 * x] = rgb & 0xFF;
      row[3 * x + 1] = rgb >> 8 & 0xFF;
      row[3 * x + 2] = rgb >> 16 & 0xFF;
    }
  }
  TPNGObject png;
  png.CopyFrom(&bitmap);
  png.SaveToFile(path);
}

void CutInHalf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  in.close();
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), std::streamsize(bytes.size() / 2));
}

std::string FileUri(const std::string& path) {
  std::string uri = "file://";
  for (char c : path) uri += c == ' ' ? std::string("%20") : std::string(1, c);
  return uri;
}

bool Flag(const TDBusIncoming& call, const char* name) {
  const TDBusValue* value = call.Values.size() > 3 ? call.Values[3].Field(name) : nullptr;
  return value && value->Boolean().value_or(false);
}

void AnswerScreenshot(TDBusConnection& bus, const TDBusIncoming& call, std::vector<TDBusIncoming>& unanswered) {
  static int count = 0;
  const bool interactive = Flag(call, "interactive");
  std::ofstream(State("requests"), std::ios::app)
      << "interactive=" << interactive << " modal=" << Flag(call, "modal") << "\n";
  const std::string mode = Mode();
  if (mode == "silent") return unanswered.push_back(call);
  if (mode == "cancel" || mode == "other") {
    bus.Reply(call, TDBusArguments().UInt32(mode == "cancel" ? 1 : 2).Options({}));
    return;
  }
  // A space in the name, as a translated "Screenshot from ..." has.
  const std::string path = State("Screen shot " + std::to_string(++count) + ".png");
  if (mode != "missing") WritePicture(interactive, path);
  if (mode == "damaged") CutInHalf(path);
  if (mode == "old")
    std::filesystem::last_write_time(path, std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
  bus.Reply(call, TDBusArguments().UInt32(0).Options({{"uri", FileUri(path)}}));
}

void Answer(TDBusConnection& bus, const TDBusIncoming& call, std::vector<TDBusIncoming>& unanswered) {
  if (call.Interface == "org.freedesktop.impl.portal.Screenshot" && call.Member == "Screenshot")
    return AnswerScreenshot(bus, call, unanswered);
  if (call.Interface == "org.freedesktop.impl.portal.Access" && call.Member == "AccessDialog") {
    bus.Reply(call, TDBusArguments().UInt32(0).Options({}));
    return;
  }
  if (call.Interface == "org.freedesktop.DBus.Properties" && call.Member == "GetAll") {
    bus.Reply(call, TDBusArguments().Options({{"version", uint32_t(2)}}));
    return;
  }
  if (call.Interface == "org.freedesktop.impl.portal.Request" && call.Member == "Close") {
    std::ofstream(State("requests"), std::ios::app) << "closed\n";
    bus.Reply(call, TDBusArguments());
    return;
  }
  bus.ReplyError(call, "org.freedesktop.DBus.Error.UnknownMethod", call.Interface + "." + call.Member);
}

}  // namespace

int main() {
  if (!std::getenv("OSTRANE_TEST_PORTAL_STATE")) {
    std::cerr << "OSTRANE_TEST_PORTAL_STATE names no folder\n";
    return 2;
  }
  PngCodecStartup();
  auto bus = TDBusConnection::OpenSession(5000);
  if (!bus || !bus->RequestName(BusName, 5000)) {
    std::cerr << "test portal: no session bus, or " << BusName << " is taken\n";
    return 1;
  }
  // Kept, so that a silent request stays open.
  std::vector<TDBusIncoming> unanswered;
  for (;;)
    if (auto call = bus->WaitForMethodCall(1000)) Answer(*bus, *call, unanswered);
}
