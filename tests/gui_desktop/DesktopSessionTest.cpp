// Which backend a session gets, and what the wlroots backend reads of the
// compositor's answers, without a compositor.

#include <gtest/gtest.h>

#include "platform/desktop/DesktopSession.h"
#include "platform/desktop/JsonValue.h"
#include "platform/desktop/SwayTree.h"
#include "platform/desktop/WlrScreencopy.h"

namespace {

TEST(DesktopSessionTest, SessionsChooseTheirBackend) {
  struct TCase {
    const char* Name;
    TSessionFacts Facts;
    bool Screencopy;
    TDesktopSession Expected;
  } cases[] = {
      {"an X11 session", {"", "", "XFCE", "", {}}, true, TDesktopSession::dsX11},
      {"sway", {"", "wayland-1", "sway", "/run/sway.sock", {}}, true, TDesktopSession::dsWlroots},
      {"sway without screencopy", {"", "wayland-1", "sway", "/run/sway.sock", {}}, false, TDesktopSession::dsX11},
      {"another compositor", {"", "wayland-0", "", "", {}}, true, TDesktopSession::dsX11},
      {"KDE", {"", "wayland-0", "KDE", "", {}}, true, TDesktopSession::dsKde},
      {"GNOME among others", {"", "wayland-0", "ubuntu:GNOME", "", {}}, false, TDesktopSession::dsGnome},
      {"a name that only contains GNOME",
       {"", "wayland-0", "GNOME-Flashback-X", "", {}},
       false,
       TDesktopSession::dsX11},
      {"overridden to X11", {"x11", "wayland-1", "sway", "/run/sway.sock", {}}, true, TDesktopSession::dsX11},
      {"overridden to wlroots", {"wlroots", "", "", "", {}}, false, TDesktopSession::dsWlroots},
      {"an unknown override", {"motif", "wayland-1", "sway", "/run/sway.sock", {}}, true, TDesktopSession::dsWlroots},
  };
  for (TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    c.Facts.OffersScreencopy = [&] { return c.Screencopy; };
    EXPECT_EQ(ChooseDesktopSession(c.Facts), c.Expected);
  }
}

TEST(DesktopSessionTest, MalformedJsonReadsAsNothing) {
  for (const char* text : {"", "{", "[1,]", "{\"a\" 1}", "\"open", "tru", "1e999", "[\"\\u12\"]", "{} {}"})
    EXPECT_FALSE(TJsonValue::Parse(text)) << text;
  EXPECT_FALSE(TJsonValue::Parse(std::string(100000, '[') + std::string(100000, ']')));
  auto value = TJsonValue::Parse(R"({"a": [1, -2.5e1, true, null, "\u00e9\ud83d\ude00\n"], "b": {}})");
  ASSERT_TRUE(value);
  EXPECT_EQ((*value)["a"][1].Number(), -25);
  EXPECT_EQ((*value)["a"][4].String(), "\xc3\xa9\xf0\x9f\x98\x80\n");
  EXPECT_TRUE((*value)["a"][9]["x"].IsNull());
}

// A tree as sway 1.7 answers it: a tiled window with a title bar under a
// floating one, the scratchpad's output, and a window on a hidden workspace.
TEST(DesktopSessionTest, SwayTreeGivesShownWindowsTopmostFirst) {
  auto tree = TJsonValue::Parse(R"({"id": 1, "type": "root", "rect": {"x": 0, "y": 0, "width": 1280, "height": 800},
    "nodes": [
      {"id": 2147483647, "type": "output", "name": "__i3", "rect": {"x": 0, "y": 0, "width": 1280, "height": 800},
       "nodes": [{"id": 2147483646, "type": "workspace", "nodes": [], "floating_nodes": [
          {"id": 9, "type": "floating_con", "name": "stashed", "pid": 7, "nodes": [], "floating_nodes": [],
           "visible": false, "rect": {"x": 0, "y": 0, "width": 10, "height": 10}}]}]},
      {"id": 3, "type": "output", "name": "HEADLESS-1", "rect": {"x": 0, "y": 0, "width": 1280, "height": 800},
       "nodes": [{"id": 4, "type": "workspace", "floating_nodes": [
          {"id": 6, "type": "floating_con", "name": "Float", "pid": 42, "nodes": [], "floating_nodes": [],
           "visible": true, "focused": true, "rect": {"x": 100, "y": 125, "width": 300, "height": 200},
           "window_rect": {"x": 2, "y": 0, "width": 296, "height": 198},
           "deco_rect": {"x": 100, "y": 100, "width": 300, "height": 25}}],
        "nodes": [{"id": 5, "type": "con", "name": "Tiled", "app_id": "t", "nodes": [], "floating_nodes": [],
           "visible": true, "rect": {"x": 0, "y": 25, "width": 1280, "height": 775},
           "window_rect": {"x": 2, "y": 0, "width": 1276, "height": 773},
           "deco_rect": {"x": 0, "y": 0, "width": 1280, "height": 25}}]}]}]})");
  ASSERT_TRUE(tree);
  TSwayLayout layout = TSwayLayout::FromTree(*tree);
  ASSERT_EQ(layout.Outputs.size(), 1u);
  EXPECT_EQ(layout.Outputs[0].Name, "HEADLESS-1");
  ASSERT_EQ(layout.Views.size(), 2u);
  const TSwayView& top = layout.Views[0];
  EXPECT_EQ(top.Title, "Float");
  EXPECT_EQ(top.ProcessId, 42u);
  EXPECT_TRUE(top.Focused);
  EXPECT_EQ(top.Client, (RECT{102, 125, 398, 323}));
  EXPECT_EQ(top.Frame, (RECT{100, 100, 400, 325}));
  EXPECT_EQ(layout.Views[1].Frame, (RECT{0, 0, 1280, 800}));
  EXPECT_EQ(layout.View(9), nullptr);
}

// An image takes the largest scale among the outputs it overlaps, so that
// none loses detail; its size drops fractions, as grim's does.
TEST(DesktopSessionTest, ImagesTakeTheLargestScaleTheyOverlap) {
  const std::vector<TWlrScreencopy::TOutput> outputs = {{"left", RECT{0, 0, 1280, 800}, 2},
                                                        {"right", RECT{1280, 0, 2133, 533}, 1.5}};
  struct TCase {
    const char* Name;
    RECT Rect;
    double Scale;
    SIZE Size;
  } cases[] = {
      {"inside the scale-2 output", {10, 10, 110, 60}, 2, {200, 100}},
      {"across both", {1200, 0, 1400, 100}, 2, {400, 200}},
      {"the fractional output whole", {1280, 0, 2133, 533}, 1.5, {1279, 799}},
      {"touching the scale-2 output's edge only", {1280, 0, 1281, 1}, 1.5, {1, 1}},
      {"off every output", {5000, 5000, 5010, 5010}, 1, {10, 10}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const double scale = TWlrScreencopy::ScaleOver(outputs, c.Rect);
    EXPECT_EQ(scale, c.Scale);
    EXPECT_EQ(TWlrScreencopy::ImageSize(c.Rect, scale), c.Size);
  }
}

}  // namespace
