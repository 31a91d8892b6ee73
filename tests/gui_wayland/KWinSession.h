#pragma once
// What the KDE tests ask of KWin themselves, apart from the program under
// test: its own screenshot of the screen, where it shows a window, and
// scripts that move and activate windows.

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <optional>
#include <string>

#include "platform/desktop/DBusClient.h"
#include "tests/gui_support/TestImage.h"

namespace KWinSession {

using GuiTest::TTestImage;

struct TBox {
  int X = 0, Y = 0, Width = 0, Height = 0;
  std::string Geometry() const {
    return std::to_string(X) + "," + std::to_string(Y) + " " + std::to_string(Width) + "x" + std::to_string(Height);
  }
  std::string Point(int dx, int dy) const { return std::to_string(X + dx) + "," + std::to_string(Y + dy); }
  // In device pixels: each edge at the scale, rounded.
  TBox Scaled(double scale) const {
    auto at = [&](int v) { return int(std::lround(v * scale)); };
    return {at(X), at(Y), at(X + Width) - at(X), at(Y + Height) - at(Y)};
  }
};

// KWin's screenshot of its active screen, in device pixels, and the scale.
struct TKWinScreen {
  TTestImage Image;
  double Scale = 1;
};

inline TKWinScreen KWinScreen(TDBusConnection& bus) {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) return {};
  TDBusCall call{"org.kde.KWin", "/org/kde/KWin/ScreenShot2", "org.kde.KWin.ScreenShot2", "CaptureActiveScreen", {}};
  call.Arguments.Options({{"native-resolution", true}, {"include-cursor", false}}).UnixFd(ends[1]);
  TDBusReply reply = bus.Call(call, 5000);
  close(ends[1]);
  TKWinScreen screen;
  if (reply.Ok && !reply.Values.empty()) {
    const TDBusValue& info = reply.Values[0];
    int width = int(*info.Field("width")->Integer()), height = int(*info.Field("height")->Integer());
    int stride = int(*info.Field("stride")->Integer());
    screen.Scale = *info.Field("scale")->Number();
    std::vector<uint8_t> bytes(size_t(stride) * height);
    size_t done = 0;
    pollfd wait{ends[0], POLLIN, 0};
    while (done < bytes.size() && poll(&wait, 1, 5000) > 0) {
      ssize_t got = read(ends[0], bytes.data() + done, bytes.size() - done);
      if (got <= 0) break;
      done += size_t(got);
    }
    if (done == bytes.size()) {
      screen.Image = TTestImage(width, height);
      for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
          const uint8_t* p = bytes.data() + size_t(y) * stride + size_t(x) * 4;
          screen.Image.At(x, y) = uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
        }
    }
  }
  close(ends[0]);
  return screen;
}

// Where KWin says it shows the window of that title, in its logical
// pixels: its frame.
inline std::optional<TBox> KWinFrame(TDBusConnection& bus, const std::string& title) {
  TDBusCall match{"org.kde.KWin", "/WindowsRunner", "org.kde.krunner1", "Match", {}};
  match.Arguments.String(title);
  TDBusReply found = bus.Call(match, 2000);
  if (!found.Ok || found.Values.empty() || !found.Values[0].List()) return {};
  for (const TDBusValue& entry : *found.Values[0].List()) {
    const TDBusValue::TList& fields = *entry.List();
    if (fields.size() < 2 || *fields[1].Text() != title) continue;
    const std::string& action = *fields[0].Text();
    TDBusCall info{"org.kde.KWin", "/KWin", "org.kde.KWin", "getWindowInfo", {}};
    info.Arguments.String(action.substr(action.find('_') + 1));
    TDBusReply window = bus.Call(info, 2000);
    if (!window.Ok || window.Values.empty()) return {};
    auto side = [&](const char* key) { return int(*window.Values[0].Field(key)->Number()); };
    return TBox{side("x"), side("y"), side("width"), side("height")};
  }
  return {};
}

// Runs JavaScript in KWin once (its scripting API: workspace, clients).
inline bool RunKWinScript(TDBusConnection& bus, const std::string& script) {
  static int count = 0;
  const std::string name = "ostrane-test-" + std::to_string(getpid()) + "-" + std::to_string(++count);
  const std::string path = "/tmp/" + name + ".js";
  std::ofstream(path) << script;
  auto call = [&](const char* member, std::initializer_list<std::string> arguments) {
    TDBusCall c{"org.kde.KWin", "/Scripting", "org.kde.kwin.Scripting", member, {}};
    for (const std::string& argument : arguments) c.Arguments.String(argument);
    return bus.Call(c, 2000).Ok;
  };
  bool ran = call("loadScript", {path, name}) && call("start", {});
  usleep(100000);
  call("unloadScript", {name});
  std::remove(path.c_str());
  return ran;
}

// Moves the window of that title to the logical point, or activates it.
inline bool MoveWindow(TDBusConnection& bus, const std::string& title, int x, int y) {
  return RunKWinScript(bus, "workspace.clientList().forEach(function (w) { if (w.caption == '" + title +
                                "') w.frameGeometry = {x: " + std::to_string(x) + ", y: " + std::to_string(y) +
                                ", width: w.width, height: w.height}; });");
}
inline bool ActivateWindow(TDBusConnection& bus, const std::string& title) {
  return RunKWinScript(bus, "workspace.clientList().forEach(function (w) { if (w.caption == '" + title +
                                "') workspace.activeClient = w; });");
}

}  // namespace KWinSession
