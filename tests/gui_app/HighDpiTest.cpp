// The main window on screens of 96, 144 and 192 dpi (Xft.dpi) and with a
// scale factor asked of the toolkit: the form keeps its proportions, its
// captions fit their buttons, and a capture is exact in device pixels and
// shown 1:1. OSTRANE_EXPECTED_SCALE names the scale the run expects.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "tests/gui_capture/CaptureDrive.h"
#include "tests/gui_support/GuiSupport.h"

using namespace GuiTest;

namespace {

struct TDesignRect {
  const char* Name;
  int Left, Top, Width, Height;
};
// The main window's buttons as its form description places them at 96 dpi.
constexpr TDesignRect Buttons[] = {
    {"Open File", 8, 8, 75, 25},
    {"Save File", 96, 8, 75, 25},
    {"Copy To Clipboard", 200, 8, 129, 25},
    {"Read From Clipboard", 336, 8, 121, 25},
    {"Get Control Image", 480, 8, 105, 25},
};
constexpr int DesignClientWidth = 729, DesignClientHeight = 495, DesignPanelTop = 48;

double ExpectedScale() {
  const char* text = std::getenv("OSTRANE_EXPECTED_SCALE");
  return text ? std::atof(text) : 1.0;
}

std::string RunName() {
  const char* text = std::getenv("OSTRANE_DPI_RUN");
  return text ? text : "dpi";
}

class HighDpiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ClearClipboard();
    App = TTestProcess({OSTRANE_EXE}, "/tmp/ostrane-high-dpi.log");
    Window = Display.WaitForWindow("Ostrane", 20s);
    Client = Display.SteadyGeometry(Window);
  }
  int Scaled(int design) const { return static_cast<int>(std::lround(design * Scale)); }
  TGeometry ButtonArea(const TDesignRect& b) const {
    return {Client.X + Scaled(b.Left), Client.Y + Scaled(b.Top), Scaled(b.Width), Scaled(b.Height)};
  }
  bool Focus() {
    return WaitUntil(
        [&] {
          if (Display.ActiveWindow() == Window) return true;
          Display.Activate(Window);
          return false;
        },
        10s, 100ms);
  }
  // The columns of the area that hold dark (caption) pixels: first and last.
  std::pair<int, int> DarkColumns(const TGeometry& area) {
    TTestImage shot = Display.ScreenArea(area);
    int first = -1, last = -1;
    for (int x = 0; x < shot.Width; ++x)
      for (int y = 0; y < shot.Height; ++y) {
        uint32_t p = shot.At(x, y);
        if (((p >> 16) & 0xFF) < 0x50 && ((p >> 8) & 0xFF) < 0x50 && (p & 0xFF) < 0x50) {
          if (first < 0) first = x;
          last = x;
          break;
        }
      }
    return {first, last};
  }
  // The first row of the area that holds dark (text) pixels.
  int FirstDarkRow(const TGeometry& area) {
    TTestImage shot = Display.ScreenArea(area);
    for (int y = 0; y < shot.Height; ++y)
      for (int x = 0; x < shot.Width; ++x) {
        uint32_t p = shot.At(x, y);
        if (((p >> 16) & 0xFF) < 0x50 && ((p >> 8) & 0xFF) < 0x50 && (p & 0xFF) < 0x50) return y;
      }
    return -1;
  }

  const double Scale = ExpectedScale();
  TTestDisplay Display;
  TTestProcess App;
  TWindowId Window = 0;
  TGeometry Client;
};

TEST_F(HighDpiTest, FormScalesCaptionsFitAndCapturesAreExactInDevicePixels) {
  EXPECT_NEAR(Client.Width, DesignClientWidth * Scale, DesignClientWidth * Scale * 0.02);
  EXPECT_NEAR(Client.Height, DesignClientHeight * Scale, DesignClientHeight * Scale * 0.02);

  // A capture of a known child, released at its centre in device pixels.
  CaptureDrive::TTarget target(Display, Client.X + Client.Width + 60, 120);
  auto [x, y] = CaptureDrive::ChildPoint(target, "target pattern");
  const TDesignRect& capture = Buttons[4];
  const TGeometry button = ButtonArea(capture);
  const TGeometry before = Display.Geometry(Window).value();
  CaptureDrive::Drag(Display, Window, button.CenterX(), button.CenterY(), x, y, 1);
  ASSERT_TRUE(WaitUntil([&] { return Display.Geometry(Window).value() == before; }, 15s));
  const TTestImage expected = CaptureDrive::ChildImage("target pattern");

  // Shown 1:1 just below the panel's top edge.
  auto shownAt = [&]() -> std::optional<std::pair<int, int>> {
    const int top = Client.Y + Scaled(DesignPanelTop);
    for (int dy = -3; dy <= 6; ++dy)
      for (int dx = 0; dx <= 6; ++dx)
        if (Display.ScreenArea({Client.X + dx, top + dy, expected.Width, expected.Height}) == expected)
          return std::pair{dx, dy};
    return std::nullopt;
  };
  std::optional<std::pair<int, int>> at;
  EXPECT_TRUE(WaitUntil([&] { return (at = shownAt()).has_value(); }, 10s, 200ms))
      << "the capture is not shown pixel for pixel";

  // Exact in the clipboard, through the program's own Copy.
  std::optional<TTestImage> copied;
  for (int attempt = 0; attempt < 3 && !copied; ++attempt) {
    if (!Focus()) continue;
    Display.KeyChord("Ctrl+C");
    WaitUntil([&] { return (copied = ReadClipboardImage()).has_value(); }, 10s, 100ms);
  }
  ASSERT_TRUE(copied);
  EXPECT_EQ(*copied, expected) << DescribeDifference(*copied, expected);

  // Every button enabled now (the clipboard holds a bitmap): each caption
  // shows whole, clear of its button's edges.
  ASSERT_TRUE(Display.WaitUntilHandled(Window));
  SaveScreenshot(Display, "high-dpi-" + RunName());
  for (const TDesignRect& b : Buttons) {
    SCOPED_TRACE(b.Name);
    const TGeometry area = ButtonArea(b);
    const int edge = std::max(2, Scaled(3));
    auto [first, last] = DarkColumns({area.X + edge, area.Y + edge, area.Width - 2 * edge, area.Height - 2 * edge});
    ASSERT_GE(first, 0) << "no caption";
    EXPECT_GT(first, Scaled(2)) << "caption touches the left edge";
    EXPECT_LT(last, area.Width - 2 * edge - 1 - Scaled(2)) << "caption touches the right edge";
  }

  // The image's size beside the row stands on the captions' line: its
  // digits start where the capital letters of the button beside it do.
  const TGeometry row = ButtonArea(capture);
  const int captionTop = FirstDarkRow({row.X + Scaled(3), row.Y + Scaled(3), row.Width - Scaled(6), row.Height - Scaled(6)});
  const int statusTop = FirstDarkRow({row.X + row.Width + Scaled(4), row.Y + Scaled(3), Scaled(100), row.Height - Scaled(6)});
  ASSERT_GE(statusTop, 0) << "no size beside the buttons";
  EXPECT_LE(std::abs(statusTop - captionTop), Scaled(1) + 1) << "the size stands off the captions' line";
}

}  // namespace
