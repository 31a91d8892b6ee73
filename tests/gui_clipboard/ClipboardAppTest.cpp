// The whole program and the clipboard of other clients (xclip, our own
// manager), with the window pinged as the window manager pings it: a 4K
// image copied and read back in both formats, the hand-off to a clipboard
// manager when the program ends, payloads with nothing to paste, JPEG,
// grey and palette PNG images of few bits.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/gui_support/GuiSupport.h"
#include "tests/support/TestData.h"

using namespace GuiTest;

namespace {

// Where the view (Image1 in Panel1) starts in the window's client area.
constexpr int kViewLeft = 1, kViewTop = 49;

class ClipboardAppTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ClearClipboard();
    App = TTestProcess({OSTRANE_EXE}, "/tmp/ostrane-clipboard-app.log");
    Window = Display.WaitForWindow("Ostrane");
    Client = Display.SteadyGeometry(Window);
    Display.Activate(Window);
    WaitUntil([&] { return Display.ActiveWindow() == Window || Display.ActiveWindow() == Display.TopLevelFrame(Window); },
              2s);
    Probe = std::make_unique<TPingProbe>(Window);
  }
  void TearDown() override {
    Probe.reset();
    App.Stop();
  }

  TTestImage ViewArea(int width, int height) {
    return Display.ScreenArea({Client.X + kViewLeft, Client.Y + kViewTop, width, height});
  }
  bool ViewShows(const TTestImage& image) {
    return WaitUntil([&] { return ViewArea(image.Width, image.Height) == image; }, 5s, 50ms);
  }
  void Press(const std::string& chord) {
    Display.KeyChord(chord);
    EXPECT_TRUE(Display.WaitUntilHandled(Window));
  }
  // The program learns of a new owner on a connection of its own and asks
  // what it offers; the paste button (ReadFromClipboard_UIButton, at 336, 8
  // and 121 x 25) shows black text once the answer said an image is there.
  // Until then a paste does nothing, as the button says.
  bool PasteEnabled(bool enabled = true) {
    return WaitUntil(
        [&] { return Display.ShowsDarkText({Client.X + 339, Client.Y + 11, 115, 19}) == enabled; }, 10s, 50ms);
  }
  // Pastes what another client offers; the view's top-left corner shows it.
  void PasteFromXclip(const TTestImage& image) {
    auto owner = PutClipboardImagePng(image);
    ASSERT_TRUE(PasteEnabled());
    Press("Ctrl+V");
    TTestImage corner = image.Crop(0, 0, std::min(image.Width, 200), std::min(image.Height, 200));
    ASSERT_TRUE(ViewShows(corner)) << DescribeDifference(ViewArea(corner.Width, corner.Height), corner);
  }
  // Pastes the image in, copies it and closes the window; how long the
  // program took to end after the close.
  void CopyThenClose(const TTestImage& image, std::chrono::steady_clock::duration& took) {
    PasteFromXclip(image);
    ClearClipboard();
    Press("Ctrl+C");
    ASSERT_TRUE(WaitUntil([] { return ClipboardOffers("image/png"); }, 3s));
    auto start = std::chrono::steady_clock::now();
    Display.RequestClose(Window);
    ASSERT_TRUE(App.WaitExit(5s).has_value());
    took = std::chrono::steady_clock::now() - start;
  }
  bool MessageBoxShown() { return Display.FindWindows("Ostrane").size() > 1; }
  // Another client's copy of what the program offers, once it offers it.
  std::optional<std::string> ReadWhenOffered(const std::string& target) {
    if (!WaitUntil([&] { return ClipboardOffers(target); }, 3s)) return std::nullopt;
    return ReadClipboard(target);
  }

  TTestDisplay Display;
  TTestProcess App;
  TWindowId Window = 0;
  TGeometry Client;
  std::unique_ptr<TPingProbe> Probe;
};

}  // namespace

// A 3840 x 2160 image pasted, copied and read back by another client as
// PNG and as BMP: both are the image, and the window answered throughout.
TEST_F(ClipboardAppTest, LargeImageCopiedInBothFormats) {
  TTestImage image = SeededPattern(3840, 2160, 3);
  PasteFromXclip(image);
  ClearClipboard();
  Press("Ctrl+C");
  auto png = ReadWhenOffered("image/png");
  ASSERT_TRUE(png.has_value());
  EXPECT_TRUE(DecodePng(*png) == image) << DescribeDifference(DecodePng(*png), image);
  auto bmp = ReadClipboard("image/bmp");
  ASSERT_TRUE(bmp.has_value());
  EXPECT_TRUE(DecodeBmp(*bmp) == image) << DescribeDifference(DecodeBmp(*bmp), image);
  EXPECT_LT(Probe->LongestWait(), 1s);
}

// With a clipboard manager, every format goes to it, PNG first, and the
// program still ends promptly; the manager then holds the image.
TEST_F(ClipboardAppTest, ImageOutlivesTheProgramThroughTheManager) {
  std::string log = "/tmp/ostrane-clipboard-manager-" + std::to_string(getpid()) + ".log";
  std::remove(log.c_str());
  std::remove((log + ".saved").c_str());
  TTestProcess manager({CLIPBOARD_PEER, "manager", log + ".saved"}, log);
  ASSERT_TRUE(WaitUntil([&] { return FileContents(log).find("ready") != std::string::npos; }, 5s));
  TTestImage image = SeededPattern(300, 200, 9);
  std::chrono::steady_clock::duration took{};
  ASSERT_NO_FATAL_FAILURE(CopyThenClose(image, took));
  // Well within the manager's patience; the toolkit's hand-off took 5 s.
  EXPECT_LT(took, 2s);
  std::string saved = FileContents(log + ".saved");
  EXPECT_TRUE(saved.starts_with("image/png ")) << saved;
  EXPECT_NE(saved.find("\nimage/bmp "), std::string::npos) << saved;
  EXPECT_EQ(saved.find(" -1"), std::string::npos) << saved;
  auto copied = ReadClipboardImage();
  ASSERT_TRUE(copied.has_value());
  EXPECT_TRUE(*copied == image);
  manager.Stop(500ms);
  std::remove(log.c_str());
  std::remove((log + ".saved").c_str());
}

TEST_F(ClipboardAppTest, WithoutManagerTheProgramEndsAtOnce) {
  std::chrono::steady_clock::duration took{};
  ASSERT_NO_FATAL_FAILURE(CopyThenClose(SeededPattern(300, 200, 4), took));
  EXPECT_LT(took, 1s);
}

namespace {

std::string BmpHeaderOnly(int width, int height) {
  std::string bmp = EncodeBmp(TTestImage(1, 1));
  for (int i = 0; i < 4; ++i) {
    bmp[18 + i] = static_cast<char>((width >> (8 * i)) & 0xFF);
    bmp[22 + i] = static_cast<char>((height >> (8 * i)) & 0xFF);
  }
  return bmp;
}

std::string PngWithSize(int width, int height) {
  std::string png = EncodePng(TTestImage(1, 1));
  for (int i = 0; i < 4; ++i) {
    png[16 + i] = static_cast<char>((width >> (8 * (3 - i))) & 0xFF);
    png[20 + i] = static_cast<char>((height >> (8 * (3 - i))) & 0xFF);
  }
  return png;
}

}  // namespace

// Payloads with nothing to paste leave the image as it was, without a word.
TEST_F(ClipboardAppTest, NothingToPasteKeepsTheImage) {
  TTestImage image = SeededPattern(120, 80, 2);
  PasteFromXclip(image);
  const struct {
    const char* Name;
    const char* Type;
    std::string Data;
  } cases[] = {
      {"empty BMP", "image/bmp", ""},
      {"empty PNG", "image/png", ""},
      {"BMP 0 wide", "image/bmp", BmpHeaderOnly(0, 10)},
      {"BMP 0 high", "image/bmp", BmpHeaderOnly(10, 0)},
      {"PNG 0 wide", "image/png", PngWithSize(0, 10)},
      {"empty JPEG", "image/jpeg", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TClipboardOwner owner(c.Type, c.Data);
    ASSERT_TRUE(Display.WaitUntilHandled(Window));
    Press("Ctrl+V");
    ASSERT_TRUE(Display.WaitUntilHandled(Window));
    EXPECT_FALSE(MessageBoxShown());
    EXPECT_TRUE(ViewShows(image));
  }
  EXPECT_LT(Probe->LongestWait(), 1s);
}

// A clipboard holding only JPEG data is pasted through the JPEG reader.
TEST_F(ClipboardAppTest, PastesJpeg) {
  // Flat blocks survive JPEG coding within a few levels.
  TTestImage image(64, 48, 0x2060C0);
  for (int y = 16; y < 48; ++y)
    for (int x = 32; x < 64; ++x) image.At(x, y) = 0xE0A020;
  auto jpeg = RunCommand({"convert", "png:-", "-quality", "95", "jpeg:-"}, EncodePng(image));
  ASSERT_EQ(jpeg.Status, 0);
  TClipboardOwner owner("image/jpeg", jpeg.Output);
  ASSERT_TRUE(PasteEnabled());
  Press("Ctrl+V");
  auto near = [](uint32_t a, uint32_t b) {
    for (int shift : {0, 8, 16})
      if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > 12) return false;
    return true;
  };
  EXPECT_TRUE(WaitUntil(
      [&] {
        TTestImage shown = ViewArea(64, 48);
        return near(shown.At(8, 8), 0x2060C0) && near(shown.At(48, 40), 0xE0A020);
      },
      5s, 50ms));
  EXPECT_FALSE(MessageBoxShown());
}

// Grey and palette PNG images of 1 to 4 bits keep every colour when pasted.
TEST_F(ClipboardAppTest, PastesFewBitGreyAndPalettePngExactly) {
  for (const char* name : {"basn0g01.png", "basn0g02.png", "basn0g04.png", "basn3p02.png", "basn3p04.png"}) {
    SCOPED_TRACE(name);
    const std::string file = FileContents(PngSuiteFile(name));
    const TTestImage image = DecodePng(file);
    // The button goes grey first, so that its black text is about this owner.
    ClearClipboard();
    ASSERT_TRUE(PasteEnabled(false));
    TClipboardOwner owner("image/png", file);
    ASSERT_TRUE(PasteEnabled());
    Press("Ctrl+V");
    EXPECT_TRUE(ViewShows(image)) << DescribeDifference(ViewArea(image.Width, image.Height), image);
    SaveScreenshot(Display, "pasted-" + std::string(name).substr(0, std::strlen(name) - 4));
  }
  EXPECT_FALSE(MessageBoxShown());
}
