// The clipboard against owners that do not play along, in process: a shown
// form is pinged as the window manager pings it while the clipboard is
// asked what it offers and a paste waits on the owner.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <sstream>

#include "platform/clipboard/Clipboard.h"
#include "platform/clipboard/ClipboardText.h"
#include "platform/clipboard/x11/ClipboardImageX11.h"
#include "platform/controls/Forms.h"
#include "platform/graphics/Bitmap.h"
#include "png/PngCodec.h"
#include "png/PngObject.h"
#include "tests/gui_support/GuiSupport.h"
#include "tests/support/TestData.h"

using namespace GuiTest;

namespace {

char GProgram[] = "clipboard_owners_tests";
char* GArgv[] = {GProgram, nullptr};
int GArgc = 1;

class ClipboardOwnersTest : public ::testing::Test {
 public:
  static void SetUpTestSuite() {
    if (!GScope) GScope = new TApplicationScope(GArgc, GArgv);
    PngCodecStartup();
    RegisterClipboardImageFormat("image/png", TGraphicClass::Of<TPNGObject>());
  }
  static void TearDownTestSuite() {
    UnregisterClipboardImageFormat("image/png");
    PngCodecShutdown();
  }

 protected:
  void SetUp() override {
    Form = std::make_unique<TForm>(nullptr);
    Form->SetBounds(40, 40, 300, 200);
    Form->Show();
    Pump([] { return false; }, 200ms);
  }

  // Runs the event loop until the condition holds or the time is up.
  template <class Condition>
  bool Pump(Condition condition, std::chrono::milliseconds limit) {
    auto end = std::chrono::steady_clock::now() + limit;
    while (!condition() && std::chrono::steady_clock::now() < end) {
      Application->ProcessMessages();
      std::this_thread::sleep_for(1ms);
    }
    return condition();
  }

  // Starts a peer and waits until it holds the clipboard.
  TTestProcess StartPeer(std::vector<std::string> argv) {
    argv.insert(argv.begin(), CLIPBOARD_PEER);
    std::remove(PeerLog.c_str());
    TTestProcess peer(argv, PeerLog);
    EXPECT_TRUE(WaitUntil([&] { return FileContents(PeerLog).find("ready") != std::string::npos; }, 5s));
    return peer;
  }

  std::string PeerLog = "/tmp/ostrane-clipboard-peer-" + std::to_string(getpid()) + ".log";
  static inline TApplicationScope* GScope = nullptr;
  std::unique_ptr<TForm> Form;
};

class TTextOnly : public TSelectionSource {
 public:
  std::vector<std::string> Targets() const override { return {"UTF8_STRING"}; }
  void Produce(const std::string&, std::function<void(TSelectionBytesPtr)> done) override {
    done(std::make_shared<TSelectionBytes>(2, 'x'));
  }
};

struct THostileCase {
  const char* Mode;
  bool PasteEnabled;  // what the idle-time update shows
};

}  // namespace

// Each owner takes the clipboard while the form runs its idle updates, then
// a paste is tried: the form keeps answering pings throughout, and a paste
// from an owner that offers an image but never delivers it ends after 2 s
// with the message naming the problem, leaving the bitmap as it was.
TEST_F(ClipboardOwnersTest, HostileOwnersNeverStallTheWindow) {
  const THostileCase cases[] = {
      {"silent", false},
      {"targets-only", true},
      {"stall-incr", true},
  };
  for (const THostileCase& c : cases) {
    SCOPED_TRACE(c.Mode);
    TPingProbe probe(static_cast<TWindowId>(Form->Handle().Value));
    TTestProcess peer = StartPeer({c.Mode, "image/png", "image/bmp"});
    // The idle-time update asks as the owner changes; the answer (or its
    // absence) settles within the 2 s the owner gets.
    bool enabled = false;
    Pump([&] { return (enabled = Clipboard().HasFormat(CF_BITMAP)); }, 2500ms);
    EXPECT_EQ(enabled, c.PasteEnabled);
    TBitmap bitmap;
    bitmap.SetSize(5, 4);
    if (enabled) {
      auto start = std::chrono::steady_clock::now();
      try {
        bitmap.CopyFrom(&Clipboard());
        ADD_FAILURE() << "the paste did not fail";
      } catch (const EClipboardException& e) {
        EXPECT_EQ(std::string(e.what()), RtlText::SClipboardOwnerSilent);
      }
      auto waited = std::chrono::steady_clock::now() - start;
      EXPECT_GE(waited, 1900ms);
      EXPECT_LT(waited, 4s);
      EXPECT_EQ(bitmap.Width(), 5);
      EXPECT_EQ(bitmap.Height(), 4);
    }
    // Generous against a loaded machine; a stall on the owner is seconds.
    EXPECT_LT(probe.LongestWait(), 1s);
    EXPECT_GT(probe.Answered(), 10);
    peer.Stop(500ms);
  }
}

// A clipboard manager takes every format we offer, PNG first, and holds the
// image once we let go.
TEST_F(ClipboardOwnersTest, HandsEveryFormatToTheManager) {
  std::string managerLog = PeerLog + ".saved";
  std::remove(managerLog.c_str());
  TTestProcess manager = StartPeer({"manager", managerLog});
  TBitmap image;
  image.SetSize(64, 48);
  image.Canvas().Brush().SetColor(clBlue);
  image.Canvas().FillRect(RECT{10, 10, 40, 30});
  Clipboard().Assign(image);
  auto start = std::chrono::steady_clock::now();
  HandClipboardToManager();
  EXPECT_LT(std::chrono::steady_clock::now() - start, 1500ms);
  std::istringstream saved(FileContents(managerLog));
  std::vector<std::string> lines;
  for (std::string line; std::getline(saved, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 2u) << FileContents(managerLog);
  EXPECT_TRUE(lines[0].starts_with("image/png ")) << lines[0];
  EXPECT_TRUE(lines[1].starts_with("image/bmp ")) << lines[1];
  for (const std::string& line : lines) EXPECT_GT(std::stol(line.substr(line.find(' ') + 1)), 0) << line;
  // The manager holds the clipboard now, and gives the image back.
  ASSERT_TRUE(Pump([] { return Clipboard().HasFormat(CF_BITMAP); }, 3s));
  TBitmap pasted;
  pasted.CopyFrom(&Clipboard());
  EXPECT_EQ(pasted.Width(), 64);
  EXPECT_EQ(pasted.Height(), 48);
  manager.Stop(500ms);
  std::remove(managerLog.c_str());
}

// Without a manager, handing off returns at once.
TEST_F(ClipboardOwnersTest, NoManagerNoWait) {
  TBitmap image;
  image.SetSize(8, 8);
  Clipboard().Assign(image);
  auto start = std::chrono::steady_clock::now();
  HandClipboardToManager();
  EXPECT_LT(std::chrono::steady_clock::now() - start, 200ms);
}

// A program without an event loop keeps its image on the clipboard until
// another client takes the clipboard, serving it meanwhile.
TEST_F(ClipboardOwnersTest, ServesWithoutAnEventLoopUntilTaken) {
  TBitmap image;
  image.SetSize(40, 30);
  image.Canvas().Brush().SetColor(clRed);
  image.Canvas().FillRect(RECT{0, 0, 20, 30});
  std::atomic<int> end = -1;
  std::thread server([&] { end = static_cast<int>(ServeClipboardImage(image, 10s)); });
  auto other = TX11Selection::Open();
  ASSERT_TRUE(other);
  ASSERT_TRUE(other->ServeUntil([&] { return other->Offer().Has("image/png"); }, TSelectionClock::now() + 5s));
  std::optional<TFetchResult> png;
  other->Fetch("image/png", 3s, 1 << 20, [&](TFetchResult& r) { png = std::move(r); });
  ASSERT_TRUE(other->ServeUntil([&] { return png.has_value(); }, TSelectionClock::now() + 5s));
  EXPECT_EQ(png->Outcome, TFetchStatus::fsDone);
  EXPECT_EQ(std::string(png->Bytes.begin() + 1, png->Bytes.begin() + 4), "PNG");
  EXPECT_EQ(end, -1) << "still serving";
  other->Own(std::make_shared<TTextOnly>());
  server.join();
  EXPECT_EQ(end, static_cast<int>(TServeEnd::seTaken));
}

// Our own image pasted back, large enough to come in pieces.
TEST_F(ClipboardOwnersTest, PastesItsOwnLargeImage) {
  TBitmap image;
  image.SetPixelFormat(TPixelFormat::pf24bit);
  image.SetSize(1200, 900);
  uint32_t noise = 12345;
  for (int y = 0; y < image.Height(); ++y) {
    auto* row = static_cast<uint8_t*>(image.ScanLine(y));
    for (int x = 0; x < image.Width() * 3; ++x) row[x] = static_cast<uint8_t>((noise = noise * 1103515245 + 12345) >> 16);
  }
  Clipboard().Assign(image);
  TBitmap pasted;
  pasted.CopyFrom(&Clipboard());
  ASSERT_EQ(pasted.Width(), 1200);
  ASSERT_EQ(pasted.Height(), 900);
  pasted.SetPixelFormat(TPixelFormat::pf24bit);
  for (int y : {0, 450, 899})
    EXPECT_EQ(std::memcmp(pasted.ScanLine(y), image.ScanLine(y), 1200 * 3), 0) << "row " << y;
}

// Ctrl+C of the view's image, shared with the capture, leaves it shared;
// the next capture writing over the capture's pixels does not change what
// the clipboard hands out.
TEST_F(ClipboardOwnersTest, CopyingASharedImageLeavesItShared) {
  TBitmap capture;
  capture.SetSize(300, 200);
  capture.Canvas().Brush().SetColor(clRed);
  capture.Canvas().FillRect(RECT{0, 0, 150, 200});
  TBitmap shown;
  shown.CopyFrom(&capture);
  Clipboard().Assign(shown);
  EXPECT_TRUE(shown.SharesImageWith(capture));
  capture.Canvas().Brush().SetColor(clBlue);
  capture.Canvas().FillRect(RECT{0, 0, 300, 200});
  TBitmap pasted;
  pasted.CopyFrom(&Clipboard());
  ASSERT_EQ(pasted.Width(), 300);
  EXPECT_EQ(pasted.PixelColor(10, 10), RGB(255, 0, 0));
  EXPECT_EQ(pasted.PixelColor(290, 190), RGB(255, 255, 255));
  EXPECT_EQ(shown.PixelColor(10, 10), RGB(255, 0, 0));
  EXPECT_EQ(capture.PixelColor(10, 10), RGB(0, 0, 255));
}
