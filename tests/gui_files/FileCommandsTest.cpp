// The Save and Open commands driven like a user: the buttons clicked with
// the pointer, the file names typed into the real file dialogs, the files
// read back by independent readers (libpng, ImageMagick) and the view's
// pixels read from the screen.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>

#include "tests/gui_capture/CaptureDrive.h"
#include "tests/gui_support/GuiSupport.h"
#include "tests/support/TestData.h"

using namespace GuiTest;
namespace fs = std::filesystem;

namespace {

using namespace GuiTest::MainForm;

// Flat colour blocks and a gentle ramp: exact for PNG and BMP, close for JPEG.
TTestImage TestPicture(int width, int height) {
  TTestImage image(width, height);
  const uint32_t blocks[] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0x000000, 0xFFFFFF};
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      if (y < height / 2) {
        image.At(x, y) = blocks[(x * 6 / width) % 6];
      } else {
        uint32_t v = static_cast<uint32_t>(x * 255 / (width - 1));
        image.At(x, y) = (v << 16) | ((255 - v) << 8) | 0x80;
      }
    }
  return image;
}

// Mean absolute difference per channel, and whether the blocks' centres
// kept their colour to within a small margin.
double MeanError(const TTestImage& a, const TTestImage& b) {
  if (a.Width != b.Width || a.Height != b.Height) return 1e9;
  double total = 0;
  for (size_t i = 0; i < a.Pixels.size(); ++i)
    for (int shift : {0, 8, 16})
      total += std::abs(int((a.Pixels[i] >> shift) & 0xFF) - int((b.Pixels[i] >> shift) & 0xFF));
  return total / (a.Pixels.size() * 3.0);
}

bool CloseColour(uint32_t a, uint32_t b, int margin) {
  for (int shift : {0, 8, 16})
    if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > margin) return false;
  return true;
}

// ImageMagick reads the file and hands it over as PNG, read by libpng.
TTestImage ReadWithImageMagick(const fs::path& path) {
  TCommandResult result = RunCommand({"convert", path.string(), "-depth", "8", "png24:-"}, "", 20s);
  if (result.Status != 0) throw std::runtime_error("convert failed on " + path.string());
  return DecodePng(result.Output);
}

// Types a file name: letters and digits as text, the punctuation of paths
// by their key names.
void TypeFileName(TTestDisplay& display, const std::string& name) {
  std::string run;
  auto flush = [&] {
    if (!run.empty()) display.TypeText(run);
    run.clear();
  };
  for (char c : name) {
    const char* key = c == '/' ? "slash" : c == '.' ? "period" : c == '-' ? "minus" : nullptr;
    if (!key) {
      run += c;
      continue;
    }
    flush();
    display.KeyChord(key);
  }
  flush();
}

class FileCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/ostranefiles-XXXXXX";
    Folder = mkdtemp(pattern);
    ClearClipboard();
    Start();
  }
  void TearDown() override {
    App.Stop();
    if (!HasFailure()) fs::remove_all(Folder);
  }

  void Start() {
    App = TTestProcess({OSTRANE_EXE}, "/tmp/ostrane-file-commands.log");
    Window = Display.WaitForWindow("Ostrane", 20s);
    ASSERT_TRUE(WaitUntil([&] { return Display.IsShown(Window); }, 10s));
    // The window manager may still place the window after mapping it.
    TGeometry last{};
    ASSERT_TRUE(WaitUntil(
        [&] {
          TGeometry now = Display.Geometry(Window).value();
          bool still = now == last;
          last = now;
          return still;
        },
        10s, 200ms));
    Client = last;
    ASSERT_TRUE(Focus(Window));
  }

  // Asks for the window to be active and waits until it is, so that keys
  // reach it and not the window that had the focus before.
  bool Focus(TWindowId window) {
    return WaitUntil(
        [&] {
          if (Display.ActiveWindow() == window) return true;
          Display.Activate(window);
          return false;
        },
        10s, 100ms);
  }

  void Click(TPlace place) {
    Display.MovePointer(Client.X + place.X, Client.Y + place.Y);
    Display.Click();
  }

  // Clicks the button, types the name into the dialog that opens and
  // presses Return; the dialog's window, none when it did not come up.
  std::optional<TWindowId> AnswerDialog(TPlace button, const std::string& title, const std::string& name) {
    Click(button);
    TWindowId dialog = Display.WaitForWindow(title, 20s);
    if (!WaitUntil([&] { return Display.IsShown(dialog); }, 10s) || !Focus(dialog)) return std::nullopt;
    // The name field by its mnemonic ("File name:"), whatever the dialog
    // focused first, its text replaced.
    if (!Display.WaitUntilHandled(Window)) return std::nullopt;
    Display.KeyChord("Alt+n");
    Display.KeyChord("Ctrl+a");
    SaveScreenshot(Display, "file-dialog-" + title);
    TypeFileName(Display, name);
    if (!Display.WaitUntilHandled(Window)) return std::nullopt;
    Display.KeyChord("Return");
    return dialog;
  }
  // The same; fails unless the dialog went away.
  ::testing::AssertionResult UseDialog(TPlace button, const std::string& title, const std::string& name) {
    const std::optional<TWindowId> dialog = AnswerDialog(button, title, name);
    if (!dialog) return ::testing::AssertionFailure() << title << " did not come up";
    // A completion list the name field opened late takes a Return of its
    // own: once the program has handled the key and the dialog is still the
    // active window, Return is pressed again, as a user would.
    for (int retry = 0; retry < 2 && !Display.WaitForWindowGone(title, 3s); ++retry)
      if (Display.WaitUntilHandled(Window) && Display.IsShown(*dialog) && Display.ActiveWindow() == *dialog)
        Display.KeyChord("Return");
    if (!Display.WaitForWindowGone(title, 15s)) {
      SaveScreenshot(Display, "file-dialog-stuck-" + title);
      return ::testing::AssertionFailure() << "dialog still there";
    }
    return ::testing::AssertionSuccess();
  }
  // Saves under the name; when a file is expected (the name the program
  // writes, the extension it appended included), waits until it is there.
  ::testing::AssertionResult SaveAs(const fs::path& path, std::optional<fs::path> written = std::nullopt) {
    std::error_code ignored;
    if (written) fs::remove(*written, ignored);
    ::testing::AssertionResult used = UseDialog(SaveButton, "Save As", path.string());
    if (!used || !written) return used;
    if (!WaitUntil([&] { return fs::exists(*written); }, 15s))
      return ::testing::AssertionFailure() << written->string() << " not written";
    return ::testing::AssertionSuccess();
  }
  ::testing::AssertionResult SaveAsWritten(const fs::path& path) { return SaveAs(path, path); }
  ::testing::AssertionResult OpenFile(const fs::path& path) { return UseDialog(OpenButton, "Open", path.string()); }

  TTestImage ViewArea(int width, int height) {
    return Display.ScreenArea({Client.X + ViewOrigin.X, Client.Y + ViewOrigin.Y, width, height});
  }

  void PasteIntoView(const TTestImage& image) {
    auto owner = PutClipboardImagePng(image);
    ASSERT_TRUE(Display.WaitUntilHandled(Window));
    Click(PasteButton);
    ASSERT_TRUE(WaitUntil([&] { return ViewArea(image.Width, image.Height) == image; }, 15s))
        << DescribeDifference(ViewArea(image.Width, image.Height), image);
  }

  // Waits until the view shows what the predicate looks for.
  template <class Predicate>
  bool ViewShows(int width, int height, Predicate predicate) {
    return WaitUntil([&] { return predicate(ViewArea(width, height)); }, 15s, 100ms);
  }

  // The view's image through the program's own Copy; the shortcut is sent
  // again while nothing arrives (a busy program may not have had the focus).
  std::optional<TTestImage> CopiedView() {
    ClearClipboard();
    std::optional<TTestImage> image;
    for (int attempt = 0; attempt < 3 && !image; ++attempt) {
      if (!Focus(Window)) continue;
      Display.KeyChord("Ctrl+C");
      WaitUntil([&] { return (image = ReadClipboardImage()).has_value(); }, 10s, 100ms);
    }
    return image;
  }

  // A window with the title other than the one given, once shown and active.
  std::optional<TWindowId> OtherWindow(const std::string& title, TWindowId known) {
    std::optional<TWindowId> found;
    WaitUntil(
        [&] {
          for (TWindowId w : Display.FindWindows(title))
            if (w != known && Display.IsShown(w)) found = w;
          return found.has_value();
        },
        15s, 50ms);
    if (found && !Focus(*found)) return std::nullopt;
    return found;
  }

  fs::path Folder;
  TTestDisplay Display;
  TTestProcess App;
  TWindowId Window = 0;
  TGeometry Client;
};

}  // namespace

TEST_F(FileCommandsTest, SaveEachFormatByTypedNameAndOpenItBack) {
  const TTestImage picture = TestPicture(120, 64);
  PasteIntoView(picture);

  ASSERT_TRUE(SaveAsWritten(Folder / "shot.png"));
  ASSERT_TRUE(SaveAsWritten(Folder / "shot.jpg"));
  ASSERT_TRUE(SaveAsWritten(Folder / "shot.bmp"));

  // Independent readers see the image.
  TTestImage png = DecodePng(FileContents(Folder / "shot.png"));
  EXPECT_EQ(png, picture) << DescribeDifference(png, picture);
  EXPECT_EQ(ReadWithImageMagick(Folder / "shot.png"), picture);
  TTestImage bmp = ReadWithImageMagick(Folder / "shot.bmp");
  EXPECT_EQ(bmp, picture) << DescribeDifference(bmp, picture);
  std::string jpegBytes = FileContents(Folder / "shot.jpg");
  ASSERT_GT(jpegBytes.size(), 2u);
  EXPECT_EQ(jpegBytes.substr(0, 2), "\xFF\xD8");
  TTestImage jpeg = ReadWithImageMagick(Folder / "shot.jpg");
  EXPECT_LT(MeanError(jpeg, picture), 4.0);
  EXPECT_TRUE(CloseColour(jpeg.At(10, 10), 0xFF0000, 12)) << std::hex << jpeg.At(10, 10) << " red stays red";
  EXPECT_TRUE(CloseColour(jpeg.At(50, 10), 0x0000FF, 12)) << std::hex << jpeg.At(50, 10);
  TCommandResult identify = RunCommand(
      {"identify", "-format", "%[jpeg:sampling-factor] %[colorspace] %[interlace]", (Folder / "shot.jpg").string()});
  EXPECT_NE(identify.Output.find("sRGB"), std::string::npos) << identify.Output;
  EXPECT_NE(identify.Output.find("None"), std::string::npos) << "baseline: " << identify.Output;
  EXPECT_EQ(identify.Output.rfind("1x1,1x1,1x1 ", 0), 0u) << "colours at full resolution: " << identify.Output;

  // Each file opened back through the Open dialog replaces the view.
  for (const char* name : {"shot.png", "shot.bmp", "shot.jpg"}) {
    SCOPED_TRACE(name);
    PasteIntoView(TestPicture(40, 30));
    ASSERT_TRUE(OpenFile(Folder / name));
    bool isJpeg = std::string(name) == "shot.jpg";
    EXPECT_TRUE(ViewShows(picture.Width, picture.Height, [&](const TTestImage& shown) {
      return isJpeg ? MeanError(shown, jpeg) < 1.0 : shown == picture;
    })) << DescribeDifference(ViewArea(picture.Width, picture.Height), isJpeg ? jpeg : picture);
    SaveScreenshot(Display, std::string("file-opened-") + name);
  }
}

// A name without an extension, or with one the command does not write,
// gets the chosen filter's: nothing typed ends with nothing written.
TEST_F(FileCommandsTest, OddNamesGetTheChosenFiltersExtension) {
  const TTestImage picture = TestPicture(30, 20);
  PasteIntoView(picture);
  fs::create_directory(Folder / "with.dot");
  const std::pair<const char*, const char*> cases[] = {{"plain", "plain.png"},
                                                       {"weird.gif", "weird.gif.png"},
                                                       {"report.v2", "report.v2.png"},
                                                       {"2024.01.03", "2024.01.03.png"},
                                                       {"trailingdot.", "trailingdot.png"},
                                                       {"with.dot/plain", "with.dot/plain.png"}};
  for (auto [typed, written] : cases) {
    SCOPED_TRACE(typed);
    ASSERT_TRUE(SaveAs(Folder / typed, Folder / written));
    EXPECT_EQ(DecodePng(FileContents(Folder / written)), picture);
    EXPECT_FALSE(fs::is_regular_file(Folder / typed));
  }
}

// Saving onto an existing file asks first, whether the dialog or the
// command made the name: "No" goes back to the dialog and leaves the file
// as it was, "Yes" replaces it.
TEST_F(FileCommandsTest, SaveOverAnExistingFileAsksFirst) {
  const TTestImage picture = TestPicture(42, 28);
  PasteIntoView(picture);
  fs::create_directory(Folder / "with.dot");
  const std::string previous = "the file as it was";
  const std::pair<const char*, const char*> cases[] = {{"old.png", "old.png"},
                                                       {"plain", "plain.png"},
                                                       {"with.dot/plain", "with.dot/plain.png"},
                                                       {"report.v2", "report.v2.png"}};
  for (auto [typed, existing] : cases) {
    SCOPED_TRACE(typed);
    std::ofstream(Folder / existing, std::ios::binary) << previous;
    // "No": the dialog again, cancelled there.
    std::optional<TWindowId> dialog = AnswerDialog(SaveButton, "Save As", (Folder / typed).string());
    ASSERT_TRUE(dialog);
    std::optional<TWindowId> question = OtherWindow("Save As", *dialog);
    ASSERT_TRUE(question) << "no question";
    ASSERT_TRUE(Display.WaitUntilHandled(Window));
    SaveScreenshot(Display, std::string("file-replace-question-") + (Folder / typed).filename().string());
    Display.KeyChord("Alt+n");
    ASSERT_TRUE(WaitUntil([&] { return !Display.IsShown(*question); }, 15s));
    ASSERT_TRUE(WaitUntil(
        [&] {
          std::optional<TWindowId> back = Display.FindWindow("Save As");
          return back && Display.IsShown(*back) && Display.ActiveWindow() == *back;
        },
        15s))
        << "the dialog is back";
    ASSERT_TRUE(Display.WaitUntilHandled(Window));
    Display.KeyChord("Escape");
    ASSERT_TRUE(Display.WaitForWindowGone("Save As", 15s));
    ASSERT_TRUE(Display.WaitUntilHandled(Window));
    EXPECT_EQ(FileContents(Folder / existing), previous);
    // "Yes": replaced.
    dialog = AnswerDialog(SaveButton, "Save As", (Folder / typed).string());
    ASSERT_TRUE(dialog);
    question = OtherWindow("Save As", *dialog);
    ASSERT_TRUE(question) << "no question";
    ASSERT_TRUE(Display.WaitUntilHandled(Window));
    Display.KeyChord("Alt+y");
    ASSERT_TRUE(Display.WaitForWindowGone("Save As", 15s));
    ASSERT_TRUE(WaitUntil([&] { return FileContents(Folder / existing) != previous; }, 15s));
    EXPECT_EQ(DecodePng(FileContents(Folder / existing)), picture);
  }
}

// Offset of the marker FF <code> from the given offset on, or npos.
size_t FindJpegMarker(const std::string& data, uint8_t code, size_t from = 2) {
  for (size_t i = from; i + 1 < data.size(); ++i)
    if (uint8_t(data[i]) == 0xFF && uint8_t(data[i + 1]) == code) return i;
  return std::string::npos;
}

// Every damaged file gets its box; the view keeps the image it had, and a
// file cut short that the reader decodes in part is shown.
TEST_F(FileCommandsTest, OpenFailuresShowTheirBoxes) {
  ASSERT_EQ(RunCommand({"convert", "-size", "64x64", "gradient:red-blue", (Folder / "made.png").string()}).Status, 0);
  ASSERT_EQ(RunCommand({"convert", (Folder / "made.png").string(), "BMP3:" + (Folder / "made.bmp").string()}).Status, 0);
  ASSERT_EQ(RunCommand({"convert", (Folder / "made.png").string(), "-quality", "90", (Folder / "made.jpg").string()})
                .Status,
            0);
  ASSERT_EQ(RunCommand({"convert", (Folder / "made.png").string(), "-interlace", "JPEG",
                        (Folder / "progressive.jpg").string()})
                .Status,
            0);
  const std::string png = FileContents(Folder / "made.png"), bmp = FileContents(Folder / "made.bmp");
  const std::string jpeg = FileContents(Folder / "made.jpg");
  std::string damagedJpeg = FileContents(Folder / "progressive.jpg");
  // An impossible spectral range in the second scan: past libjpeg's tolerance.
  const size_t second = FindJpegMarker(damagedJpeg, 0xDA, FindJpegMarker(damagedJpeg, 0xDA) + 2);
  ASSERT_NE(second, std::string::npos);
  damagedJpeg[second + 5 + 2 * uint8_t(damagedJpeg[second + 4])] = 70;
  std::string badCrc = png;
  badCrc[29] ^= 0x55;  // the header chunk's CRC
  const size_t scan = FindJpegMarker(jpeg, 0xDA);
  struct TCase {
    const char* Name;
    std::string Content;
    const char* Title;
    bool Shown;  // the part read replaces the view
  } cases[] = {
      {"notes.jpg", "not a picture\n", "Invalid file type", false},
      {"missing.png", "", "File not found", false},
      {"zero.bmp", "", "Invalid file type", false},
      {"picture.gif", "GIF89a", "Unknown file type", false},
      {"damaged.jpg", damagedJpeg, "Damaged file", false},
      {"bad-crc.png", badCrc, "Damaged file", false},
      {"cut.png", png.substr(0, png.size() / 2), "Incomplete file", false},
      {"short.bmp", bmp.substr(0, 30), "Incomplete file", false},
      {"cut.jpg", jpeg.substr(0, scan + (jpeg.size() - scan) / 3), "Incomplete file", true},
      {"cut.bmp", bmp.substr(0, bmp.size() / 2), "Incomplete file", true},
  };
  const TTestImage before = TestPicture(40, 30);
  PasteIntoView(before);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    if (std::string(c.Name) != "missing.png") std::ofstream(Folder / c.Name, std::ios::binary) << c.Content;
    std::optional<TWindowId> dialog = AnswerDialog(OpenButton, "Open", (Folder / c.Name).string());
    ASSERT_TRUE(dialog);
    TWindowId box = Display.WaitForWindow(c.Title, 20s);
    EXPECT_TRUE(WaitUntil([&] { return Display.IsShown(box); }, 10s));
    ASSERT_TRUE(Focus(box));
    ASSERT_TRUE(Display.WaitUntilHandled(Window));
    SaveScreenshot(Display, std::string("file-error-") + c.Name);
    Display.KeyChord("Return");
    EXPECT_TRUE(Display.WaitForWindowGone(c.Title, 15s));
    ASSERT_TRUE(Focus(Window));
    ASSERT_TRUE(Display.WaitUntilHandled(Window));
    if (c.Shown) {
      // The top of the JPEG (red) and the bottom of the BMP (its rows come
      // first) are there.
      const bool fromTop = std::string(c.Name) == "cut.jpg";
      EXPECT_TRUE(ViewShows(64, 64, [&](const TTestImage& shown) {
        return CloseColour(shown.At(8, fromTop ? 2 : 61), fromTop ? 0xFF0000 : 0x0000FF, 24);
      })) << std::hex << ViewArea(64, 64).At(8, fromTop ? 2 : 61);
      PasteIntoView(before);
    } else {
      EXPECT_EQ(ViewArea(before.Width, before.Height), before) << "the view keeps its image";
    }
  }
  EXPECT_TRUE(App.Running()) << "the program carries on";
}

TEST_F(FileCommandsTest, IconTypedByNameIsShownOverWhite) {
  // ImageMagick writes the icon: opaque red on the left, transparent right.
  fs::path icon = Folder / "mark.ico";
  TCommandResult made = RunCommand({"convert", "-size", "32x16", "xc:red", "-alpha", "set", "-region", "16x16+16+0",
                                    "-alpha", "transparent", "+region", icon.string()},
                                   "", 20s);
  ASSERT_EQ(made.Status, 0);
  PasteIntoView(TestPicture(60, 40));
  ASSERT_TRUE(OpenFile(icon));
  // Red on the left and white on the right only once the icon is painted:
  // the old picture has blue there, an area just uncovered by the dialog
  // white on both sides.
  ViewShows(60, 40,
            [](const TTestImage& shown) { return shown.At(4, 4) == 0xFF0000u && shown.At(24, 4) == 0xFFFFFFu; });
  TTestImage shown = ViewArea(60, 40);
  EXPECT_EQ(shown.At(4, 4), 0xFF0000u);
  EXPECT_EQ(shown.At(24, 4), 0xFFFFFFu) << "transparent over the new bitmap's white";
  EXPECT_NE(shown.At(40, 30), TestPicture(60, 40).At(40, 30)) << "the view holds only the icon";
}

TEST_F(FileCommandsTest, CapturedWindowSurvivesSaveQuitAndRestart) {
  CaptureDrive::TTarget target(Display, 1100, 120);
  auto [x, y] = CaptureDrive::ChildPoint(target, "target pattern");
  TGeometry before = Client;
  CaptureDrive::Drag(Display, Window, Client.X + CaptureButton.X, Client.Y + CaptureButton.Y, x, y, 1);
  ASSERT_TRUE(WaitUntil([&] { return Display.Geometry(Window).value() == before; }, 15s));
  const TTestImage expected = CaptureDrive::ChildImage("target pattern");
  ASSERT_TRUE(ViewShows(expected.Width, expected.Height, [&](const TTestImage& shown) { return shown == expected; }))
      << DescribeDifference(ViewArea(expected.Width, expected.Height), expected);
  std::optional<TTestImage> captured = CopiedView();
  ASSERT_TRUE(captured);
  ASSERT_EQ(*captured, expected);

  for (const char* name : {"kept.png", "kept.bmp", "kept.jpg"}) ASSERT_TRUE(SaveAsWritten(Folder / name)) << name;
  App.Stop();
  ASSERT_TRUE(Display.WaitForWindowGone("Ostrane", 15s));
  Start();
  for (const char* name : {"kept.png", "kept.bmp", "kept.jpg"}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(OpenFile(Folder / name));
    const bool isJpeg = std::string(name) == "kept.jpg";
    const TTestImage inFile = isJpeg ? ReadWithImageMagick(Folder / name) : *captured;
    ASSERT_TRUE(ViewShows(inFile.Width, inFile.Height, [&](const TTestImage& shown) {
      return isJpeg ? MeanError(shown, inFile) < 1.0 : shown == inFile;
    }));
    std::optional<TTestImage> reopened = CopiedView();
    ASSERT_TRUE(reopened);
    if (isJpeg) {
      // What the file holds, as another decoder reads it; the fine pattern
      // costs JPEG more than flat colours do.
      EXPECT_LT(MeanError(*reopened, inFile), 1.0);
      EXPECT_LT(MeanError(*reopened, *captured), 16.0);
    } else
      EXPECT_EQ(*reopened, *captured) << DescribeDifference(*reopened, *captured);
  }
}

// Opening, saving and pasting an image that takes a while show the wait
// cursor over the window, and the cursor comes back once the work is done.
TEST_F(FileCommandsTest, LongOpenSaveAndPasteShowTheWaitCursorUntilDone) {
  fs::path large = Folder / "large.png", negative = Folder / "negative.png", saved = Folder / "saved.png";
  // Colour images: a paste converts through a bitmap of the file's depth.
  // Noise, because a flat pattern is saved on every core before the wait
  // cursor's delay is over; stored uncompressed, so that making it is quick.
  ASSERT_EQ(RunCommand({"convert", "-size", "7000x7000", "xc:", "+noise", "Random", "-define",
                        "png:compression-level=0", "PNG24:" + large.string()},
                       "", 60s)
                .Status,
            0);
  ASSERT_EQ(RunCommand({"convert", large.string(), "-negate", "-define", "png:compression-level=0",
                        "PNG24:" + negative.string()},
                       "", 60s)
                .Status,
            0);
  auto corner = [&](const fs::path& image) {
    fs::path cut = Folder / ("corner-" + image.filename().string());
    RunCommand({"convert", image.string(), "-crop", "40x40+0+0", "+repage", cut.string()}, "", 60s);
    return ReadWithImageMagick(cut);
  };
  const TTestImage largeCorner = corner(large), negativeCorner = corner(negative);
  const TPlace overView{300, 200};
  Display.MovePointer(Client.X + overView.X, Client.Y + overView.Y);
  const TCursorImage normal = Display.CurrentCursor();
  const TCursorImage wait = Display.FontCursorImage(150);  // XC_watch
  auto waiting = [&] {
    TCursorImage cursor = Display.CurrentCursor();
    return cursor.Name == "watch" || (!wait.Argb.empty() && cursor.SameImage(wait));
  };
  ASSERT_FALSE(normal.Name == "watch" || normal.SameImage(wait));
  // The dialog answered with the pointer back over the view, where the
  // cursor of the work that follows shows.
  auto answer = [&](TPlace button, const std::string& title, const fs::path& name) {
    Click(button);
    TWindowId dialog = Display.WaitForWindow(title, 20s);
    ASSERT_TRUE(WaitUntil([&] { return Display.IsShown(dialog); }, 10s));
    ASSERT_TRUE(Focus(dialog));
    ASSERT_TRUE(Display.WaitUntilHandled(Window));
    Display.KeyChord("Alt+n");
    Display.KeyChord("Ctrl+a");
    TypeFileName(Display, name.string());
    ASSERT_TRUE(Display.WaitUntilHandled(Window));
    Display.MovePointer(Client.X + overView.X, Client.Y + overView.Y);
    Display.KeyChord("Return");
  };
  // On a loaded machine the window manager may take the dialog's frame
  // away only after the work is done, and the pointer is over that frame
  // all along: the command is then given once more, as a user would.
  auto expectWaitCursorUntil = [&](const char* command, auto start, auto done) {
    SCOPED_TRACE(command);
    bool seen = false;
    for (int attempt = 0; attempt < 3 && !seen; ++attempt) {
      start();
      seen = WaitUntil(waiting, 20s, 20ms);
      EXPECT_TRUE(WaitUntil(done, 30s, 100ms));
    }
    EXPECT_TRUE(seen) << "cursor \"" << Display.CurrentCursor().Name << "\"";
    EXPECT_TRUE(WaitUntil([&] { return !waiting(); }, 20s)) << "the wait cursor stays";
  };

  expectWaitCursorUntil(
      "open", [&] { answer(OpenButton, "Open", large); }, [&] { return ViewArea(40, 40) == largeCorner; });
  expectWaitCursorUntil(
      "save",
      [&] {
        std::error_code ignored;
        fs::remove(saved, ignored);
        answer(SaveButton, "Save As", saved);
      },
      [&] { return fs::exists(saved); });
  EXPECT_EQ(corner(saved), largeCorner);
  TClipboardOwner owner("image/png", FileContents(negative));
  ASSERT_TRUE(WaitUntil([&] { return ClipboardOffers("image/png"); }, 10s));
  ASSERT_TRUE(Display.WaitUntilHandled(Window));
  expectWaitCursorUntil(
      "paste",
      [&] {
        Click(PasteButton);
        Display.MovePointer(Client.X + overView.X, Client.Y + overView.Y);
      },
      [&] { return ViewArea(40, 40) == negativeCorner; });
}
