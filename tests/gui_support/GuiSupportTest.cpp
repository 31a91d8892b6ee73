// The test helpers themselves: what the end-to-end tests build on must hold.
#include <gtest/gtest.h>

#include "tests/gui_support/GuiSupport.h"

using namespace GuiTest;

namespace {

TTestImage Pattern(int width, int height) {
  TTestImage image(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) image.At(x, y) = (x * 37 & 0xFF) << 16 | (y * 11 & 0xFF) << 8 | ((x ^ y) & 0xFF);
  return image;
}

}  // namespace

TEST(GuiSupportImage, PngAndBmpRoundTripOddSizes) {
  for (auto [w, h] : {std::pair{1, 1}, {3, 7}, {61, 2}}) {
    TTestImage image = Pattern(w, h);
    EXPECT_EQ(DecodePng(EncodePng(image)), image) << w << "x" << h;
    EXPECT_EQ(DecodeBmp(EncodeBmp(image)), image) << w << "x" << h;
  }
  EXPECT_THROW(DecodePng("not a png"), std::runtime_error);
  EXPECT_THROW(DecodeBmp("BM short"), std::runtime_error);
}

TEST(GuiSupportProcess, CommandOutputInputAndTimeout) {
  auto echo = RunCommand({"cat"}, "through the pipe");
  EXPECT_EQ(echo.Status, 0);
  EXPECT_EQ(echo.Output, "through the pipe");
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(RunCommand({"sleep", "30"}, "", 200ms).Status, -1);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
  EXPECT_EQ(RunCommand({"no-such-program-here"}).Status, 127);

  TTestProcess sleeper({"sleep", "30"});
  EXPECT_TRUE(sleeper.Running());
  EXPECT_EQ(sleeper.Stop(500ms), 128 + SIGTERM);
}

TEST(GuiSupportClipboard, ImageAndTextFromAnotherClient) {
  TTestImage image = Pattern(17, 9);
  {
    auto owner = PutClipboardImagePng(image);
    auto read = ReadClipboardImage();
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(*read, image);
  }
  {
    auto owner = PutClipboardImageBmp(image);
    EXPECT_FALSE(ClipboardOffers("image/png"));
    auto read = ReadClipboardImage();
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(*read, image);
  }
  {
    auto owner = PutClipboardText("some text");
    EXPECT_EQ(ReadClipboardText().value_or(""), "some text");
    EXPECT_FALSE(ReadClipboardImage().has_value());
  }
  EXPECT_TRUE(WaitUntil([] { return ClipboardTargets().empty(); }, 2s));
}

TEST(GuiSupportDisplay, PointerScreenAndCursor) {
  TTestDisplay display;
  EXPECT_EQ(display.HasWindowManager(),
            std::string(getenv("OSTRANE_WM_MODE") ? getenv("OSTRANE_WM_MODE") : "") == "wm");
  display.MovePointer(123, 45);
  EXPECT_EQ(display.PointerPosition(), std::pair(123, 45));
  TTestImage screen = display.Screenshot();
  EXPECT_EQ(screen.Width, display.ScreenWidth());
  EXPECT_EQ(screen.Height, display.ScreenHeight());
  // Parts off the screen are black.
  TTestImage corner = display.ScreenArea({-2, -2, 4, 4});
  EXPECT_EQ(corner.At(0, 0), 0u);
  EXPECT_EQ(corner.At(3, 3), screen.At(1, 1));

  TCursorImage hand = display.FontCursorImage(60);   // XC_hand2
  TCursorImage arrow = display.FontCursorImage(68);  // XC_left_ptr
  EXPECT_GT(hand.Width, 0);
  EXPECT_FALSE(hand.SameImage(arrow));
  EXPECT_NO_THROW(display.KeyChord("Shift+Insert"));
  EXPECT_THROW(display.KeyChord("Ctrl+NoSuchKeyName"), std::runtime_error);
  EXPECT_EQ(display.ErrorCount(), 0);
}
