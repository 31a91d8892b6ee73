// The command line over programs whose widgets are not X windows: a GTK 3
// and a Qt 6 program of known widgets, with the accessibility bus running.
// Controls named by their accessible name or role come out as the screen
// shows them and as a release of the capture button there takes them;
// list --tree shows them with their rectangles.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

#include "platform/base/Streams.h"
#include "png/PngCodec.h"
#include "png/PngObject.h"
#include "tests/gui_capture_a11y/targets/AccessibleTarget.h"
#include "tests/gui_commandline/CommandLineRun.h"
#include "tests/gui_support/GuiSupport.h"

using namespace GuiTest;
using namespace CommandLineRun;
namespace fs = std::filesystem;

namespace {

constexpr const char* TargetTitle = AccessibleTarget::Title;

using AccessibleTarget::TProgram;
const TProgram Programs[] = {{"gtk", OSTRANE_GTK_TARGET}, {"qt", OSTRANE_QT_TARGET}};

using TAccessibleTarget = AccessibleTarget::TTargetProgram;

// The command line sees the program's controls.
bool OnBus(TWindowId) { return Ostrane({"list", "--tree"}).Output.find("Press") != std::string::npos; }

// Active, the pointer away from it, and drawn the same over a few polls.
void Settle(TAccessibleTarget& target, const TTestDisplay& display) {
  target.Settled(target.Client, 5, display.ScreenHeight() - 5);
}

class AccessibleCommandLineTest : public TCommandLineTest {
 protected:
  AccessibleCommandLineTest() : TCommandLineTest("ostrane-cli-a11y") {}
  // The accessibility library may warn on standard error.
  TTestImage Capture(const std::vector<std::string>& target) { return TCommandLineTest::Capture(target, false); }

  TTestDisplay Display;
};

std::string Point(int x, int y) { return std::to_string(x) + "," + std::to_string(y); }

}  // namespace

TEST_F(AccessibleCommandLineTest, ControlsByNameOrRoleComeOutAsShown) {
  for (const TProgram& program : Programs) {
    TAccessibleTarget target(Display, program, Folder, "900,150", {}, OnBus);
    struct {
      const char* Control;  // accessible name or role
      const char* Widget;
    } cases[] = {{"Press", "button"}, {"nest*", "nested"}, {"check box", "check"}, {"Plain label", "label"}};
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(program.Name) + " " + c.Control);
      Settle(target, Display);
      TTestImage image = Capture({"--name", TargetTitle, "--control", c.Control});
      const TGeometry widget = target.Widgets.at(c.Widget);
      ASSERT_EQ(image.Width, widget.Width);
      ASSERT_EQ(image.Height, widget.Height);
      TTestImage shown = Display.ScreenArea(widget);
      EXPECT_EQ(CountDifferentPixels(image, shown), 0u) << DescribeDifference(image, shown);
    }
    // By the button's rule the point gives the same control, pixel for pixel.
    Settle(target, Display);
    const TGeometry button = target.Widgets.at("button");
    TTestImage named = Capture({"--name", TargetTitle, "--control", "Press"});
    TTestImage at = Capture({"--at", Point(button.CenterX(), button.CenterY())});
    EXPECT_EQ(CountDifferentPixels(at, named), 0u) << program.Name << ": " << DescribeDifference(at, named);
  }
}

// Programs their toolkits scale: the controls come out at the screen's
// pixels, and the tree shows the screen's rectangles.
TEST_F(AccessibleCommandLineTest, ControlsOfScaledProgramsComeOutAsShown) {
  const struct {
    const char* What;
    TProgram Program;
    std::vector<std::string> Env;
    int Dpi;
  } cases[] = {
      {"gtk GDK_SCALE=2", Programs[0], {"GDK_SCALE=2"}, 192},
      {"qt at 192 dpi", Programs[1], {}, 192},
      {"qt QT_SCALE_FACTOR=1.5", Programs[1], {"QT_SCALE_FACTOR=1.5"}, 96},
  };
  for (const auto& c : cases) {
    std::optional<AccessibleTarget::TAnnouncedDpi> dpi;
    if (c.Dpi != 96) dpi.emplace(c.Dpi);
    TAccessibleTarget target(Display, c.Program, Folder, "200,130", c.Env, OnBus);
    for (const auto& [control, name] :
         {std::pair<const char*, const char*>{"Press", "button"}, {"check box", "check"}, {"text", "entry"}}) {
      SCOPED_TRACE(std::string(c.What) + " " + control);
      Settle(target, Display);
      TTestImage image = Capture({"--name", TargetTitle, "--control", control});
      const TGeometry widget = target.Widgets.at(name);
      ASSERT_EQ(image.Width, widget.Width);
      ASSERT_EQ(image.Height, widget.Height);
      TTestImage shown = Display.ScreenArea(widget);
      EXPECT_EQ(CountDifferentPixels(image, shown), 0u) << DescribeDifference(image, shown);
    }
    const TGeometry button = target.Widgets.at("button");
    EXPECT_NE(Ostrane({"list", "--tree"})
                  .Output.find("[push button]  " + Point(button.X, button.Y) + " " + std::to_string(button.Width) +
                               "x" + std::to_string(button.Height) + "  Press\n"),
              std::string::npos)
        << c.What;
  }
}

// A Qt program started while the desktop's accessibility was off publishes
// nothing until it restarts: the tree says so, rather than showing a window
// without controls as if it had none.
TEST_F(AccessibleCommandLineTest, TheTreeSaysWhenAProgramPublishesNothing) {
  AccessibleTarget::SetAccessibilityEnabled(false);
  const TProgram silent{"qt-silent", OSTRANE_QT_TARGET, "Ostrane silent target", false};
  TAccessibleTarget quiet(Display, silent, Folder, "900,150");
  TAccessibleTarget published(Display, Programs[0], Folder, "200,150", {}, OnBus);
  TCommandResult text = Ostrane({"list", "--tree"});
  EXPECT_EQ(text.Status, 0);
  char id[24];
  std::snprintf(id, sizeof id, "0x%08lx  ", static_cast<unsigned long>(quiet.Window));
  const std::string quietLine = id;
  size_t at = text.Output.find(quietLine);
  ASSERT_NE(at, std::string::npos) << text.Output;
  size_t next = text.Output.find('\n', at);
  EXPECT_EQ(text.Output.substr(next + 1, 35), "  no accessible controls published\n") << text.Output;
  EXPECT_EQ(text.Output.find("no accessible controls published"), text.Output.rfind("no accessible controls published"))
      << "only the silent program:\n"
      << text.Output;
  TCommandResult json = Ostrane({"list", "--tree", "--json"});
  QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(json.Output));
  for (const QJsonValue& value : document.array()) {
    QJsonObject window = value.toObject();
    const QString title = window["title"].toString();
    if (title == "Ostrane silent target" || title == TargetTitle) {
      EXPECT_EQ(window["controlsPublished"].toBool(), title == TargetTitle) << title.toStdString();
    }
  }
}

TEST_F(AccessibleCommandLineTest, ARoleOfTwoControlsIsAmbiguous) {
  TAccessibleTarget target(Display, Programs[1], Folder, "900,150", {}, OnBus);
  TCommandResult result = Ostrane({"capture", "--name", TargetTitle, "--control", "push button"});
  EXPECT_EQ(result.Status, 3);
  EXPECT_EQ(result.Output, "");
  EXPECT_TRUE(result.Errors.starts_with("ostrane: 2 controls of \"Ostrane accessible target\" match \"push button\"\n"))
      << result.Errors;
  for (const char* name : {"  Press\n", "  Nested\n"}) EXPECT_NE(result.Errors.find(name), std::string::npos) << name;
  // Without a bus to ask, the command says there is no such control.
  TCommandResult alone =
      RunCommand({"env", "-u", "DBUS_SESSION_BUS_ADDRESS", "AT_SPI_BUS_ADDRESS=unix:path=/nonexistent", OSTRANE_EXE,
                  "capture", "--name", TargetTitle, "--control", "Press"},
                 "", 30s);
  EXPECT_EQ(alone.Status, 3) << alone.Errors;
  EXPECT_TRUE(alone.Errors.starts_with("ostrane: no control of")) << alone.Errors;
}

TEST_F(AccessibleCommandLineTest, TheTreeListsTheControlsWithTheirRectangles) {
  for (const TProgram& program : Programs) {
    SCOPED_TRACE(program.Name);
    TAccessibleTarget target(Display, program, Folder, "900,150", {}, OnBus);
    const TGeometry button = target.Widgets.at("button");
    TCommandResult text = Ostrane({"list", "--tree"});
    EXPECT_EQ(text.Status, 0);
    EXPECT_NE(text.Output.find("[push button]  " + Point(button.X, button.Y) + " " + std::to_string(button.Width) +
                               "x" + std::to_string(button.Height) + "  Press\n"),
              std::string::npos)
        << text.Output;

    TCommandResult json = Ostrane({"list", "--tree", "--json"});
    QJsonParseError error{};
    QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(json.Output), &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError) << json.Output;
    QJsonObject window;
    for (const QJsonValue& value : document.array())
      if (value.toObject()["title"].toString() == TargetTitle) window = value.toObject();
    ASSERT_FALSE(window.isEmpty()) << json.Output;
    // Every control by name, with its depth below the window.
    std::map<std::string, std::pair<QJsonObject, int>> found;
    std::function<void(const QJsonArray&, int)> visit = [&](const QJsonArray& controls, int depth) {
      for (const QJsonValue& value : controls) {
        QJsonObject control = value.toObject();
        found.emplace(control["name"].toString().toStdString(), std::make_pair(control, depth));
        visit(control["controls"].toArray(), depth + 1);
      }
    };
    visit(window["controls"].toArray(), 1);
    for (const auto& [name, widget] : {std::pair<const char*, const char*>{"Press", "button"}, {"Nested", "nested"}}) {
      ASSERT_TRUE(found.count(name)) << name << "\n" << json.Output;
      const QJsonObject& control = found[name].first;
      const TGeometry g = target.Widgets.at(widget);
      EXPECT_EQ(control["role"].toString().toStdString(), "push button") << name;
      EXPECT_EQ(control["x"].toInt(), g.X) << name;
      EXPECT_EQ(control["y"].toInt(), g.Y) << name;
      EXPECT_EQ(control["width"].toInt(), g.Width) << name;
      EXPECT_EQ(control["height"].toInt(), g.Height) << name;
    }
    ASSERT_TRUE(found.count("Group"));
    EXPECT_GT(found["Nested"].second, found["Group"].second) << "inside the group";
  }
}
