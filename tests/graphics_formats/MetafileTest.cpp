#include <gtest/gtest.h>

#include "platform/base/Exceptions.h"
#include "platform/base/Streams.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Metafile.h"
#include "platform/graphics/Picture.h"
#include "tests/graphics_formats/FormatTestSupport.h"

namespace {

constexpr uint32_t Red = 0xFF0000, Blue = 0x0000FF, White = 0xFFFFFF, Green = 0x00FF00;

// COLORREF values as files store them: red in the lowest byte.
constexpr uint32_t Ref(uint32_t rgb) { return ((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16); }

// An enhanced metafile of a 100 x 100 pixel reference device, one
// millimetre a pixel, framed to the whole device.
class TEmfWriter {
 public:
  TEmfWriter() {
    FOut.U32(1).U32(108);                      // EMR_HEADER
    FOut.I32(0).I32(0).I32(99).I32(99);        // bounds
    FOut.I32(0).I32(0).I32(10000).I32(10000);  // frame, 0.01 mm
    FOut.U32(0x464D4520).U32(0x10000).U32(0).U32(0).U16(4).U16(0).U32(0).U32(0).U32(0);
    FOut.I32(100).I32(100).I32(100).I32(100);  // device pixels, millimetres
    FOut.U32(0).U32(0).U32(0).I32(0).I32(0);   // to 108 bytes
  }
  TEmfWriter& Record(uint32_t type, const TBytesWriter& body) {
    FOut.U32(type).U32(static_cast<uint32_t>(8 + body.Size())).Bytes(body.Result());
    return *this;
  }
  std::vector<uint8_t> Finish() {
    Record(14, TBytesWriter().U32(0).U32(0).U32(20));
    return FOut.Result();
  }

 private:
  TBytesWriter FOut;
};

TBytesWriter Box(int l, int t, int r, int b) { return TBytesWriter().I32(l).I32(t).I32(r).I32(b); }

std::vector<uint8_t> SampleEmf() {
  TEmfWriter emf;
  emf.Record(18, TBytesWriter().U32(1));                               // transparent background
  emf.Record(39, TBytesWriter().U32(1).U32(0).U32(Ref(Red)).U32(0));   // brush 1: red
  emf.Record(37, TBytesWriter().U32(1));                               // select it
  emf.Record(37, TBytesWriter().U32(0x80000008));                      // NULL_PEN
  emf.Record(43, Box(10, 10, 30, 30));                                 // red square
  emf.Record(0x7777, TBytesWriter().U32(1).U32(2).U32(3));             // unknown: skipped
  emf.Record(39, TBytesWriter().U32(2).U32(0).U32(Ref(Blue)).U32(0));  // brush 2: blue
  emf.Record(37, TBytesWriter().U32(2));
  emf.Record(42, Box(60, 10, 90, 40));                                         // blue ellipse
  emf.Record(38, TBytesWriter().U32(3).U32(0).I32(3).I32(0).U32(Ref(Green)));  // pen 3: green, 3 wide
  emf.Record(37, TBytesWriter().U32(3));
  emf.Record(27, TBytesWriter().I32(5).I32(50));   // MOVETOEX
  emf.Record(54, TBytesWriter().I32(95).I32(50));  // LINETO
  // A 2 x 2 bitmap stretched over 70..90, 70..90: top row red, green.
  std::vector<uint8_t> dib = PackedDib24(2, 2, {Red, Green, Blue, White});
  TBytesWriter blit;
  blit.Bytes(Box(70, 70, 89, 89).Result()).I32(70).I32(70).I32(0).I32(0).I32(2).I32(2);
  uint32_t headerEnd = 8 + 72;
  blit.U32(headerEnd).U32(40).U32(headerEnd + 40).U32(static_cast<uint32_t>(dib.size() - 40));
  blit.U32(0).U32(0x00CC0020).I32(20).I32(20).Bytes(dib);
  emf.Record(81, blit);
  // Text "II" in black at (10, 70), 12 pixels high.
  TBytesWriter font;
  font.U32(4).I32(-12).I32(0).I32(0).I32(0).I32(700).Zeros(4 + 64);
  emf.Record(82, font);
  emf.Record(37, TBytesWriter().U32(4));
  TBytesWriter text;
  text.Bytes(Box(0, 0, 0, 0).Result()).U32(1).U32(0).U32(0).I32(10).I32(70).U32(2).U32(8 + 68).U32(0);
  text.Bytes(Box(0, 0, 0, 0).Result()).U32(0).U16('I').U16('I');
  emf.Record(84, text);
  return emf.Finish();
}

// A placeable WMF of 100 x 100 logical units at 100 units an inch.
std::vector<uint8_t> SampleWmf() {
  TBytesWriter w;
  w.U32(0x9AC6CDD7).U16(0).I16(0).I16(0).I16(100).I16(100).U16(96).U32(0).U16(0);
  w.U16(1).U16(9).U16(0x300).U32(0).U16(2).U32(0).U16(0);
  auto record = [&w](uint16_t function, const TBytesWriter& params) {
    w.U32(static_cast<uint32_t>(3 + params.Size() / 2)).U16(function).Bytes(params.Result());
  };
  record(0x020B, TBytesWriter().I16(0).I16(0));                // window origin
  record(0x020C, TBytesWriter().I16(100).I16(100));            // window extent (y, x)
  record(0x02FC, TBytesWriter().U16(0).U32(Ref(Red)).U16(0));  // brush: object 0
  record(0x02FA, TBytesWriter().U16(5).I16(0).I16(0).U32(0));  // null pen: object 1
  record(0x012D, TBytesWriter().U16(0));
  record(0x012D, TBytesWriter().U16(1));
  record(0x041B, TBytesWriter().I16(50).I16(50).I16(10).I16(10));  // rectangle (b, r, t, l)
  record(0x01F0, TBytesWriter().U16(0));                           // delete the brush: slot 0 free
  record(0x02FC, TBytesWriter().U16(0).U32(Ref(Blue)).U16(0));     // blue brush takes slot 0
  record(0x012D, TBytesWriter().U16(0));
  record(0x0324, TBytesWriter().U16(3).I16(60).I16(60).I16(90).I16(60).I16(75).I16(90));  // triangle
  record(0x0999, TBytesWriter().U16(7));                                                  // unknown: skipped
  w.U32(3).U16(0);
  return w.Result();
}

std::unique_ptr<TBitmap> Render(TMetafile& metafile, int width, int height) {
  auto bitmap = std::make_unique<TBitmap>();
  WhiteCanvas(*bitmap, width, height);
  bitmap->Canvas().StretchDraw(RECT{0, 0, width, height}, metafile);
  return bitmap;
}

std::unique_ptr<TMetafile> Load(const std::vector<uint8_t>& bytes) {
  auto metafile = std::make_unique<TMetafile>();
  TMemoryStream stream(bytes);
  metafile->ReadFromStream(stream);
  return metafile;
}

}  // namespace

TEST(Metafile, EnhancedRecordsAreDrawn) {
  TMetafile metafile;
  TMemoryStream stream(SampleEmf());
  metafile.ReadFromStream(stream);
  EXPECT_TRUE(metafile.Enhanced());
  EXPECT_EQ(metafile.Width(), 378);  // 100 mm at 96 pixels an inch
  std::unique_ptr<TBitmap> bitmap = Render(metafile, 100, 100);
  EXPECT_EQ(PixelOf(*bitmap, 20, 20), Red);
  EXPECT_EQ(PixelOf(*bitmap, 5, 5), White);
  EXPECT_EQ(PixelOf(*bitmap, 75, 25), Blue);
  EXPECT_EQ(PixelOf(*bitmap, 61, 11), White) << "outside the ellipse";
  EXPECT_EQ(PixelOf(*bitmap, 50, 50), Green);
  EXPECT_EQ(PixelOf(*bitmap, 50, 51), Green) << "three pixels wide";
  EXPECT_EQ(PixelOf(*bitmap, 74, 74), Red) << "top-left of the stretched bitmap";
  EXPECT_EQ(PixelOf(*bitmap, 85, 74), Green);
  EXPECT_EQ(PixelOf(*bitmap, 74, 85), Blue);
  int inked = 0;
  for (int y = 70; y < 82; ++y)
    for (int x = 10; x < 26; ++x) inked += PixelOf(*bitmap, x, y) == 0;
  EXPECT_GT(inked, 10) << "text drawn";
}

TEST(Metafile, EnhancedScalesToTheRectangle) {
  std::unique_ptr<TMetafile> metafile = Load(SampleEmf());
  std::unique_ptr<TBitmap> bitmap = Render(*metafile, 200, 200);
  EXPECT_EQ(PixelOf(*bitmap, 40, 40), Red);
  EXPECT_EQ(PixelOf(*bitmap, 150, 50), Blue);
}

TEST(Metafile, PlaceableWmfWithObjectSlots) {
  std::unique_ptr<TMetafile> metafile = Load(SampleWmf());
  EXPECT_FALSE(metafile->Enhanced());
  EXPECT_EQ(metafile->Width(), 100);  // 100 units at 96 an inch
  std::unique_ptr<TBitmap> bitmap = Render(*metafile, 100, 100);
  EXPECT_EQ(PixelOf(*bitmap, 30, 30), Red);
  EXPECT_EQ(PixelOf(*bitmap, 75, 70), Blue);
  EXPECT_EQ(PixelOf(*bitmap, 95, 95), White);
}

// A picture of records holds no pixels, so its size is not bounded by its
// data: a tiny file may declare any size, and the largest it is shown at is
// 8192 a side (far below the 2^28 pixels of the image readers); larger
// pictures are scaled down with their aspect.
TEST(Metafile, DeclaredSizesAboveTheLargestAreScaledDown) {
  struct TCase {
    int16_t Right, Bottom;
    int Width, Height;
  } cases[] = {{8192, 8192, 8192, 8192}, {8193, 8193, 8192, 8192}, {32767, 16384, 8192, 4096}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Right);
    std::vector<uint8_t> wmf = SampleWmf();
    for (auto [at, value] : {std::pair{10, c.Right}, std::pair{12, c.Bottom}}) {
      wmf[at] = static_cast<uint8_t>(value & 0xFF), wmf[at + 1] = static_cast<uint8_t>(value >> 8);
    }
    std::unique_ptr<TMetafile> metafile = Load(wmf);
    EXPECT_EQ(metafile->Width(), c.Width);
    EXPECT_EQ(metafile->Height(), c.Height);
  }
}

TEST(Metafile, PlainWmfTakesItsSizeFromTheWindow) {
  std::vector<uint8_t> wmf = SampleWmf();
  wmf.erase(wmf.begin(), wmf.begin() + 22);
  std::unique_ptr<TMetafile> metafile = Load(wmf);
  EXPECT_EQ(metafile->Width(), 100);
  EXPECT_EQ(metafile->Height(), 100);
  std::unique_ptr<TBitmap> bitmap = Render(*metafile, 100, 100);
  EXPECT_EQ(PixelOf(*bitmap, 30, 30), Red);
}

TEST(Metafile, NonMetafilesAreInvalidGraphics) {
  std::string text = "just some text in a file named .wmf";
  for (const std::vector<uint8_t>& bytes :
       {std::vector<uint8_t>(text.begin(), text.end()), std::vector<uint8_t>{}, std::vector<uint8_t>(10, 0)}) {
    TMetafile metafile;
    TMemoryStream stream(bytes);
    try {
      metafile.ReadFromStream(stream);
      ADD_FAILURE() << "loaded";
    } catch (const EInvalidGraphic& error) {
      EXPECT_EQ(error.Message(), RtlText::SInvalidMetafile);
    }
  }
}

// Where the first record of the type ends in an enhanced metafile.
size_t EndOfFirstRecord(const std::vector<uint8_t>& emf, uint32_t type) {
  auto u32 = [&](size_t at) {
    return emf[at] | (emf[at + 1] << 8) | (emf[at + 2] << 16) | (uint32_t(emf[at + 3]) << 24);
  };
  for (size_t at = 0; at + 8 <= emf.size(); at += u32(at + 4))
    if (u32(at) == type) return at + u32(at + 4);
  return emf.size();
}

TEST(Metafile, DamagedRecordsAreSkippedSafely) {
  // Every byte of the records changed in turn, and the file cut at every
  // length: playing never fails nor reads outside the data (the sanitizers
  // watch), and the records before a cut are still drawn.
  std::vector<uint8_t> good = SampleEmf();
  for (size_t at = 108; at < good.size(); at += 3) {
    std::vector<uint8_t> bad = good;
    bad[at] ^= 0xA5;
    EXPECT_NO_THROW(Render(*Load(bad), 40, 40)) << "byte " << at;
  }
  const size_t redSquareEnd = EndOfFirstRecord(good, 43);
  ASSERT_LT(redSquareEnd, good.size());
  for (size_t length = 108; length < good.size(); length += 7) {
    std::unique_ptr<TBitmap> bitmap = Render(*Load(std::vector<uint8_t>(good.begin(), good.begin() + length)), 40, 40);
    if (length >= redSquareEnd) {
      EXPECT_EQ(PixelOf(*bitmap, 8, 8), Red) << "cut at " << length;
    }
  }
  std::vector<uint8_t> wmf = SampleWmf();
  for (size_t at = 40; at < wmf.size(); ++at) {
    std::vector<uint8_t> bad = wmf;
    bad[at] ^= 0xFF;
    EXPECT_NO_THROW(Render(*Load(bad), 40, 40)) << "byte " << at;
  }
}

TEST(Metafile, RegisteredUnderWmfAndEmf) {
  RegisterPlatformGraphicFormats();
  EXPECT_EQ(TPicture::FindGraphicClass("wmf"), TGraphicClass::Of<TMetafile>());
  EXPECT_EQ(TPicture::FindGraphicClass("emf"), TGraphicClass::Of<TMetafile>());
}

TEST(Metafile, RecordsBeyondThePaintBudgetAreNotPlayed) {
  // Records that each fill the whole picture: a few are all drawn, an
  // endless number stops being played before the last one.
  auto fills = [](int count) {
    TEmfWriter emf;
    emf.Record(39, TBytesWriter().U32(1).U32(0).U32(Ref(Red)).U32(0));
    emf.Record(37, TBytesWriter().U32(1));
    emf.Record(37, TBytesWriter().U32(0x80000008));  // NULL_PEN
    for (int i = 0; i < count; ++i) emf.Record(43, Box(0, 0, 100, 100));
    emf.Record(39, TBytesWriter().U32(2).U32(0).U32(Ref(Blue)).U32(0));
    emf.Record(37, TBytesWriter().U32(2));
    emf.Record(43, Box(0, 0, 100, 100));
    return Load(emf.Finish());
  };
  EXPECT_EQ(PixelOf(*Render(*fills(100), 64, 64), 30, 30), Blue);
  EXPECT_EQ(PixelOf(*Render(*fills(20000), 64, 64), 30, 30), Red);
}
