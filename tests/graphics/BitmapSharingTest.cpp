// Bitmaps that copied one another hold one image until one of them writes:
// every write gives the writer an image of its own first, every read
// leaves the image shared, and a locked canvas is copied, not shared.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/base/Streams.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/BmpFile.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/Colors.h"
#include "platform/graphics/JpegImage.h"
#include "png/PngCodec.h"
#include "png/PngObject.h"

namespace {

// Width, height, then every pixel top-down: what a user of the bitmap sees.
std::vector<COLORREF> Pixels(const TBitmap& bitmap) {
  std::vector<COLORREF> pixels{COLORREF(bitmap.Width()), COLORREF(bitmap.Height())};
  for (int y = 0; y < bitmap.Height(); ++y)
    for (int x = 0; x < bitmap.Width(); ++x) pixels.push_back(bitmap.PixelColor(x, y));
  return pixels;
}

void Fill(TBitmap& bitmap, const RECT& rect, TColor color) {
  bitmap.Canvas().Brush().SetColor(color);
  bitmap.Canvas().FillRect(rect);
}

// 6 x 4: white with a red block and a black corner, so that each half and
// each row differs from the others.
void MakeImage(TBitmap& bitmap, TPixelFormat format) {
  bitmap.SetPixelFormat(format);
  bitmap.SetSize(6, 4);
  Fill(bitmap, RECT{0, 0, 3, 2}, clRed);
  Fill(bitmap, RECT{5, 3, 6, 4}, clBlack);
}

std::vector<uint8_t> BmpBytesOf(const TBitmap& bitmap) {
  TMemoryStream stream;
  WriteBmpFile(stream, bitmap);
  return stream.TakeBytes();
}

// A small graphic of another kind, drawn as a green square.
class TGreenSquare : public TGraphic {
  OSTRANE_CLASS(TGreenSquare, TGraphic)
 public:
  void DrawOnCanvas(TCanvas& canvas, const RECT& rect) override {
    canvas.Brush().SetColor(clLime);
    canvas.FillRect(rect);
  }
  bool IsEmpty() const override { return false; }
  int ImageWidth() const override { return 3; }
  int ImageHeight() const override { return 3; }
  void SetImageWidth(int) override {}
  void SetImageHeight(int) override {}
  void ReadFromStream(TStream&) override {}
  void WriteToStream(TStream&) override {}
};

// PNG images among the writers and readers need the codec's chunk classes.
class BitmapSharing : public testing::Test {
 protected:
  static void SetUpTestSuite() { PngCodecStartup(); }
  static void TearDownTestSuite() { PngCodecShutdown(); }
};

// A white square written to a file of the graphic's format and read back
// into the bitmap.
template <class TFormat>
void LoadWhiteSquareThrough(TBitmap& b, int side) {
  TBitmap square;
  square.SetSize(side, side);
  TFormat encoder;
  encoder.CopyFrom(&square);
  TMemoryStream stream;
  encoder.WriteToStream(stream);
  stream.SetPosition(0);
  TFormat decoded;
  decoded.ReadFromStream(stream);
  b.CopyFrom(&decoded);
}

struct TWritePath {
  std::string Name;
  std::function<void(TBitmap&)> Write;
  bool PaletteOnly = false;  // shows only on a bitmap with a colour table
};

std::vector<TWritePath> WritePaths() {
  return {
      {"canvas FillRect", [](TBitmap& b) { Fill(b, RECT{1, 1, 4, 3}, clBlue); }},
      {"canvas Draw of a graphic",
       [](TBitmap& b) {
         TGreenSquare square;
         b.Canvas().Draw(2, 0, square);
       }},
      {"canvas CopyRect",
       [](TBitmap& b) {
         TBitmap other;
         other.SetSize(2, 2);
         Fill(other, RECT{0, 0, 2, 2}, clBlue);
         b.Canvas().CopyRect(RECT{0, 0, 2, 2}, other.Canvas(), RECT{0, 0, 2, 2});
       }},
      {"BitBlt onto the canvas handle",
       [](TBitmap& b) { BitBlt(b.Canvas().Handle(), 0, 0, 6, 1, HDC{}, 0, 0, BLACKNESS); }},
      {"DibBits", [](TBitmap& b) { b.DibBits()[0] ^= 0xFF; }},
      {"ScanLine", [](TBitmap& b) { static_cast<uint8_t*>(b.ScanLine(0))[0] ^= 0xFF; }},
      {"Handle and SetDIBits",
       [](TBitmap& b) {
         BITMAPINFO info{};
         info.bmiHeader = {40, 6, 1, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
         std::vector<uint32_t> row(6, 0x0000FF);
         SetDIBits(HDC{}, b.Handle(), 0, 1, row.data(), &info, DIB_RGB_COLORS);
       }},
      {"SetHandle",
       [](TBitmap& b) {
         BITMAPINFO info{};
         info.bmiHeader = {40, 2, 2, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
         void* bits = nullptr;
         b.SetHandle(CreateDIBSection(HDC{}, &info, DIB_RGB_COLORS, &bits, 0, 0));
       }},
      {"NewImage",
       [](TBitmap& b) {
         BITMAPINFO info{};
         info.bmiHeader = {40, 6, 4, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
         b.NewImage(info);
       }},
      {"SetSize", [](TBitmap& b) { b.SetSize(7, 4); }},
      {"SetSizeForDrawing", [](TBitmap& b) { b.SetSizeForDrawing(6, 2); }},
      {"SetPixelFormat", [](TBitmap& b) { b.SetPixelFormat(TPixelFormat::pf1bit); }},
      {"AdoptPalette",
       [](TBitmap& b) {
         LOGPALETTE logical;
         logical.palNumEntries = 256;
         for (PALETTEENTRY& entry : logical.palPalEntry) entry = PALETTEENTRY{0, 0x80, 0, 0};
         b.AdoptPalette(CreatePalette(&logical));
       },
       true},
      {"MoveFrom",
       [](TBitmap& b) {
         TBitmap other;
         other.SetSize(2, 3);
         b.MoveFrom(other);
       }},
      {"CopyFrom nothing", [](TBitmap& b) { b.CopyFrom(nullptr); }},
      {"CopyFrom another graphic",
       [](TBitmap& b) {
         TGreenSquare square;
         b.CopyFrom(&square);
       }},
      {"ReadFromStream",
       [](TBitmap& b) {
         TBitmap other;
         other.SetSize(2, 2);
         std::vector<uint8_t> bytes = BmpBytesOf(other);
         TByteViewStream stream(bytes.data(), static_cast<int64_t>(bytes.size()));
         b.ReadFromStream(stream);
       }},
      {"ReadClipboardData",
       [](TBitmap& b) {
         TBitmap other;
         other.SetSize(3, 1);
         TClipboardFormat format;
         THandle data;
         HPALETTE palette;
         other.WriteClipboardData(format, data, palette);
         b.ReadClipboardData(format, data, palette);
         DeleteObject(HGDIOBJ{data});
       }},
      {"JPEG loaded in", [](TBitmap& b) { LoadWhiteSquareThrough<TJPEGImage>(b, 8); }},
      {"PNG loaded in", [](TBitmap& b) { LoadWhiteSquareThrough<TPNGObject>(b, 5); }},
      {"PNG drawn on the canvas",
       [](TBitmap& b) {
         TBitmap other;
         other.SetSize(4, 4);
         TPNGObject png;
         png.CopyFrom(&other);
         b.Canvas().Draw(0, 0, png);
       }},
  };
}

// Each write, through either of two bitmaps that share an image, leaves the
// other's pixels as they were; the writer sees its write.
TEST_F(BitmapSharing, EveryWriteThroughEitherBitmapLeavesTheOtherAlone) {
  for (TPixelFormat format : {TPixelFormat::pfDevice, TPixelFormat::pf8bit}) {
    for (const TWritePath& path : WritePaths()) {
      if (path.PaletteOnly && format != TPixelFormat::pf8bit) continue;
      for (bool throughCopy : {false, true}) {
        SCOPED_TRACE(path.Name + (throughCopy ? ", written through the copy" : ", written through the source") +
                     (format == TPixelFormat::pf8bit ? ", 8 bits" : ", 32 bits"));
        TBitmap source;
        MakeImage(source, format);
        const std::vector<COLORREF> original = Pixels(source);
        TBitmap copy;
        copy.CopyFrom(&source);
        ASSERT_TRUE(copy.SharesImageWith(source));
        TBitmap& written = throughCopy ? copy : source;
        TBitmap& kept = throughCopy ? source : copy;
        path.Write(written);
        EXPECT_EQ(Pixels(kept), original);
        EXPECT_NE(Pixels(written), original) << "the write did not show";
        EXPECT_FALSE(written.SharesImageWith(kept));
        // The kept bitmap now holds its image alone and writes in place.
        Fill(kept, RECT{0, 0, 6, 4}, clWhite);
        EXPECT_EQ(kept.PixelColor(0, 0), RGB(255, 255, 255));
      }
    }
  }
}

// A third holder keeps the image shared after one writes; the image is
// copied once per writer, not once per holder.
TEST_F(BitmapSharing, ThreeHoldersEachWriteTheirOwn) {
  TBitmap a, b, c;
  MakeImage(a, TPixelFormat::pfDevice);
  const std::vector<COLORREF> original = Pixels(a);
  b.CopyFrom(&a);
  c.CopyFrom(&b);
  EXPECT_TRUE(c.SharesImageWith(a));
  Fill(b, RECT{0, 0, 6, 4}, clBlue);
  EXPECT_TRUE(c.SharesImageWith(a));
  EXPECT_FALSE(b.SharesImageWith(a));
  const uint8_t* shared = a.ReadOnlyBits();
  Fill(c, RECT{0, 0, 1, 1}, clLime);
  EXPECT_EQ(a.ReadOnlyBits(), shared) << "the writer moves, not the holder";
  Fill(a, RECT{0, 0, 1, 1}, clNavy);
  EXPECT_EQ(a.ReadOnlyBits(), shared) << "the last holder writes where it is";
  EXPECT_EQ(a.PixelColor(0, 0), RGB(0, 0, 0x80));
  EXPECT_EQ(c.PixelColor(0, 0), RGB(0, 255, 0));
  EXPECT_EQ(c.PixelColor(1, 0), original[2 + 1]);
  EXPECT_EQ(b.PixelColor(1, 0), RGB(0, 0, 255));
}

struct TReadPath {
  std::string Name;
  std::function<void(TBitmap&)> Read;
};

// Reads of a bitmap that shares its image, each checked for its result.
std::vector<TReadPath> ReadPaths() {
  return {
      {"drawn onto another canvas",
       [](TBitmap& b) {
         TBitmap dest;
         dest.SetSize(12, 8);
         dest.Canvas().StretchDraw(RECT{0, 0, 12, 8}, b);
         EXPECT_EQ(dest.PixelColor(1, 1), RGB(255, 0, 0));
         EXPECT_EQ(dest.PixelColor(11, 7), RGB(0, 0, 0));
       }},
      {"drawn with a transparent colour",
       [](TBitmap& b) {
         b.SetTransparentColor(clRed);
         b.SetTransparent(true);
         TBitmap dest;
         dest.SetSize(6, 4);
         Fill(dest, RECT{0, 0, 6, 4}, clBlue);
         dest.Canvas().Draw(0, 0, b);
         EXPECT_EQ(dest.PixelColor(0, 0), RGB(0, 0, 255));
         EXPECT_EQ(dest.PixelColor(5, 3), RGB(0, 0, 0));
         b.SetTransparent(false);
       }},
      {"pixels and rows",
       [](TBitmap& b) {
         EXPECT_EQ(b.PixelColor(0, 0), RGB(255, 0, 0));
         EXPECT_EQ(b.TransparentColor(), clWhite);
         EXPECT_EQ(static_cast<const uint8_t*>(b.ReadOnlyScanLine(3)), b.ReadOnlyBits());
         EXPECT_TRUE(b.ReadOnlyHandle());
         EXPECT_TRUE(b.HandleAllocated());
         EXPECT_EQ(b.DibInfo().bmiHeader.biWidth, 6);
       }},
      {"BMP written",
       [](TBitmap& b) {
         TMemoryStream stream;
         b.WriteToStream(stream);
         stream.SetPosition(0);
         TBitmap back;
         back.ReadFromStream(stream);
         EXPECT_EQ(Pixels(back), Pixels(b));
         EXPECT_FALSE(MakePackedDib(b).empty());
       }},
      {"PNG made from it",
       [](TBitmap& b) {
         TPNGObject png;
         png.CopyFrom(&b);
         EXPECT_EQ(png.GetPixelColor(0, 0), clRed);
         EXPECT_EQ(png.GetPixelColor(5, 3), clBlack);
       }},
      {"JPEG made from it",
       [](TBitmap& b) {
         TJPEGImage jpeg;
         jpeg.CopyFrom(&b);
         TMemoryStream stream;
         jpeg.WriteToStream(stream);
         EXPECT_GT(stream.Bytes().size(), 100u);
       }},
      {"clipboard data written",
       [](TBitmap& b) {
         TClipboardFormat format;
         THandle data;
         HPALETTE palette;
         b.WriteClipboardData(format, data, palette);
         EXPECT_NE(data, b.ReadOnlyHandle().Value);
         DeleteObject(HGDIOBJ{data});
       }},
      {"compared", [](TBitmap& b) {
         TBitmap other;
         MakeImage(other, b.PixelFormat());
         EXPECT_TRUE(b.Equals(other));
       }},
  };
}

TEST_F(BitmapSharing, ReadsLeaveTheImageShared) {
  for (TPixelFormat format : {TPixelFormat::pfDevice, TPixelFormat::pf8bit}) {
    for (const TReadPath& path : ReadPaths()) {
      SCOPED_TRACE(path.Name + (format == TPixelFormat::pf8bit ? ", 8 bits" : ", 32 bits"));
      for (bool throughCopy : {false, true}) {
        TBitmap source;
        MakeImage(source, format);
        TBitmap copy;
        copy.CopyFrom(&source);
        path.Read(throughCopy ? copy : source);
        EXPECT_TRUE(copy.SharesImageWith(source));
      }
    }
  }
}

// A capture copies into a locked canvas: that source keeps its context
// and image, and the copy gets rows of its own. A locked destination keeps
// drawing into its own context too.
TEST_F(BitmapSharing, ALockedCanvasIsCopiedNotShared) {
  for (bool lockSource : {true, false}) {
    SCOPED_TRACE(lockSource ? "source locked" : "destination locked");
    TBitmap source, dest;
    MakeImage(source, TPixelFormat::pfDevice);
    dest.SetSize(6, 4);
    TBitmap& locked = lockSource ? source : dest;
    HDC dc = locked.Canvas().Handle();
    locked.Canvas().Lock();
    dest.CopyFrom(&source);
    EXPECT_FALSE(dest.SharesImageWith(source));
    EXPECT_EQ(Pixels(dest), Pixels(source));
    EXPECT_EQ(locked.Canvas().Handle(), dc);
    const std::vector<COLORREF> other = Pixels(lockSource ? dest : source);
    BitBlt(dc, 0, 0, 6, 4, HDC{}, 0, 0, WHITENESS);
    EXPECT_EQ(locked.PixelColor(0, 0), RGB(255, 255, 255));
    EXPECT_EQ(Pixels(lockSource ? dest : source), other);
    locked.Canvas().Unlock();
    dest.CopyFrom(&source);
    EXPECT_TRUE(dest.SharesImageWith(source));
  }
}

// Format, transparency, palette colours and notifications come across as
// with a copy of the rows.
TEST_F(BitmapSharing, ASharedCopyLooksLikeACopy) {
  TBitmap source;
  MakeImage(source, TPixelFormat::pf8bit);
  source.SetTransparentColor(clRed);
  source.SetTransparent(true);
  TBitmap copy;
  int changes = 0;
  copy.OnChange = [&] { ++changes; };
  copy.CopyFrom(&source);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(copy.PixelFormat(), TPixelFormat::pf8bit);
  EXPECT_TRUE(copy.Transparent());
  EXPECT_EQ(copy.TransparentColor(), clRed);
  EXPECT_EQ(copy.TransparentMode(), TTransparentMode::tmFixed);
  PALETTEENTRY mine[256], theirs[256];
  ASSERT_EQ(GetPaletteEntries(copy.CurrentPalette(), 0, 256, mine), 256u);
  ASSERT_EQ(GetPaletteEntries(source.CurrentPalette(), 0, 256, theirs), 256u);
  EXPECT_EQ(std::memcmp(mine, theirs, sizeof mine), 0);
  // Rows that move on the first write are announced, so that a view
  // painting from the old ones lets go of them.
  changes = 0;
  copy.DibBits();
  EXPECT_EQ(changes, 1);
  copy.DibBits();
  EXPECT_EQ(changes, 1);

  TBitmap empty;
  copy.CopyFrom(&empty);
  EXPECT_TRUE(copy.Empty());
  EXPECT_FALSE(copy.SharesImageWith(empty));
}

// The image and every handle go with the last holder, whichever it is.
TEST_F(BitmapSharing, TheImageGoesWithItsLastHolder) {
  int before = GdiLiveObjectCount();
  for (int last = 0; last < 3; ++last) {
    std::vector<std::unique_ptr<TBitmap>> holders;
    for (int i = 0; i < 3; ++i) holders.push_back(std::make_unique<TBitmap>());
    MakeImage(*holders[0], TPixelFormat::pfDevice);  // with a context of its own
    holders[1]->CopyFrom(holders[0].get());
    holders[2]->CopyFrom(holders[1].get());
    for (int i = 0; i < 3; ++i)
      if (i != last) holders[i].reset();
    EXPECT_EQ(holders[last]->PixelColor(0, 0), RGB(255, 0, 0));
    Fill(*holders[last], RECT{0, 0, 1, 1}, clBlue);
    EXPECT_EQ(holders[last]->PixelColor(0, 0), RGB(0, 0, 255));
  }
  EXPECT_EQ(GdiLiveObjectCount(), before);
}

// A copy started ahead of the write is what the write uses, or is dropped
// without a trace when what it copied has changed meanwhile.
TEST_F(BitmapSharing, ACopyMadeAheadServesTheNextWriteOrIsDropped) {
  struct TCase {
    std::string Name;
    std::function<void(std::unique_ptr<TBitmap>& ahead, std::unique_ptr<TBitmap>& other)> Meanwhile;
  } cases[] = {
      {"nothing", [](auto&, auto&) {}},
      {"the other holder goes", [](auto&, auto& other) { other.reset(); }},
      {"the other holder writes", [](auto&, auto& other) { Fill(*other, RECT{0, 0, 6, 4}, clBlue); }},
      {"resized", [](auto& ahead, auto&) { ahead->SetSize(8, 5); }},
      {"given another image", [](auto& ahead, auto&) { MakeImage(*ahead, TPixelFormat::pf8bit); }},
      {"emptied", [](auto& ahead, auto&) { ahead->CopyFrom(nullptr); }},
      {"destroyed", [](auto& ahead, auto&) { ahead.reset(); }},
  };
  int before = GdiLiveObjectCount();
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    auto other = std::make_unique<TBitmap>();
    MakeImage(*other, TPixelFormat::pfDevice);
    const std::vector<COLORREF> original = Pixels(*other);
    auto ahead = std::make_unique<TBitmap>();
    ahead->CopyFrom(other.get());
    ahead->PrepareToWriteSoon();
    ahead->PrepareToWriteSoon();  // a second call while the first runs changes nothing
    c.Meanwhile(ahead, other);
    if (ahead && !ahead->Empty()) {
      std::vector<COLORREF> expected = Pixels(*ahead);
      Fill(*ahead, RECT{0, 0, 1, 1}, clLime);
      expected[2] = RGB(0, 255, 0);
      EXPECT_EQ(Pixels(*ahead), expected);
      if (other) {
        EXPECT_FALSE(ahead->SharesImageWith(*other));
      }
    }
    if (other && c.Name != "the other holder writes") {
      EXPECT_EQ(Pixels(*other), original);
    }
  }
  {
    // Held alone, nothing is copied.
    TBitmap alone;
    MakeImage(alone, TPixelFormat::pfDevice);
    alone.PrepareToWriteSoon();
    Fill(alone, RECT{0, 0, 1, 1}, clLime);
    EXPECT_EQ(alone.PixelColor(0, 0), RGB(0, 255, 0));
  }
  EXPECT_EQ(GdiLiveObjectCount(), before);
}

}  // namespace
