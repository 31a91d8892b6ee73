// The header chunk's pixel buffer, the palette, transparency, gamma, time,
// text and physical-size chunks, and the zlib helpers.

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <random>

#include "PngTestSupport.h"
#include "platform/base/Exceptions.h"
#include "png/PngErrors.h"
#include "png/ZlibHelpers.h"
#include "png/chunks/ChunkIHDR.h"
#include "png/chunks/ChunkPLTE.h"
#include "png/chunks/ChunkgAMA.h"
#include "png/chunks/ChunkpHYs.h"
#include "png/chunks/ChunktEXt.h"
#include "png/chunks/ChunktIME.h"
#include "png/chunks/ChunktRNS.h"
#include "png/chunks/ChunkzTXt.h"
#include "tests/support/TestData.h"

namespace {

// The data of the first chunk of a type in a file, or none.
std::optional<TBytes> ChunkData(const TBytes& file, const std::string& type) {
  for (size_t p = 8; p + 12 <= file.size();) {
    const size_t n = (size_t{file[p]} << 24) | (size_t{file[p + 1]} << 16) | (size_t{file[p + 2]} << 8) | file[p + 3];
    if (std::string(file.begin() + p + 4, file.begin() + p + 8) == type)
      return TBytes(file.begin() + p + 8, file.begin() + p + 8 + n);
    p += 12 + n;
  }
  return std::nullopt;
}

TBytes Gamma(uint32_t value) {
  return {uint8_t(value >> 24), uint8_t(value >> 16), uint8_t(value >> 8), uint8_t(value)};
}

// An image of one row of zero pixels for any colour type and depth.
TBytes ZeroRows(uint32_t width, uint32_t height, uint8_t depth, uint8_t colorType) {
  return Compress(TBytes((PngRowBytes(width, colorType, depth) + 1) * height));
}

TBytes PaletteOf(int entries) {
  TBytes data;
  for (int i = 0; i < entries; ++i) data.insert(data.end(), {uint8_t(i), uint8_t(2 * i), uint8_t(3 * i)});
  return data;
}

TEST(PixelBuffer, LayoutByColourTypeAndDepth) {
  struct TCase {
    uint32_t Width, Height;
    uint8_t Depth, ColorType;
    int BitCount, RowBytes;
    bool Palette, Alpha, Low;
  } cases[] = {
      {1, 1, 1, 0, 1, 4, true, false, false},    {3, 2, 8, 2, 24, 12, false, false, false},
      {5, 2, 4, 3, 4, 4, true, false, false},    {5, 1, 2, 0, 4, 4, true, false, false},
      {4, 3, 16, 2, 24, 12, false, false, true}, {4, 3, 16, 4, 8, 4, true, true, true},
      {7, 1, 8, 6, 24, 24, false, true, false},  {9, 2, 16, 0, 8, 12, true, false, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.ColorType) + "/" + std::to_string(c.Depth));
    TPNGObject png;
    LoadBytes(png, TPngBuilder()
                       .Header(c.Width, c.Height, c.Depth, c.ColorType)
                       .Chunk("PLTE", PaletteOf(16))
                       .ImageData(ZeroRows(c.Width, c.Height, c.Depth, c.ColorType))
                       .End()
                       .Bytes());
    const TChunkIHDR& h = png.HeaderChunk();
    EXPECT_EQ(h.BitCount(), c.BitCount);
    EXPECT_EQ(h.RowBytes(), c.RowBytes);
    EXPECT_EQ(h.UsesPalette(), c.Palette);
    EXPECT_EQ(bool(h.PaletteHandle()), c.Palette);
    EXPECT_EQ(bool(h.AlphaPlane()), c.Alpha);
    EXPECT_EQ(bool(h.LowBytes()), c.Low);
    EXPECT_EQ(h.BitmapInfo().bmiHeader.biHeight, LONG(c.Height));  // bottom-up
    EXPECT_TRUE(png.ImageCanvas().HandleAllocated());
  }
}

TEST(PixelBuffer, GreyRampsThroughTheGammaTable) {
  TPNGObject png;
  LoadBytes(png, TPngBuilder().Header(1, 1, 1, 0).ImageData(ZeroRows(1, 1, 1, 0)).End().Bytes());
  const TChunkIHDR& h = png.HeaderChunk();
  EXPECT_EQ(h.BitmapInfo().bmiHeader.biClrUsed, 2u);
  EXPECT_EQ(h.BitmapInfo().bmiColors[0].rgbRed, 0);
  EXPECT_EQ(h.BitmapInfo().bmiColors[1].rgbGreen, 255);
  // With gamma 1.0 the ramp's levels go through the table.
  LoadBytes(
      png, TPngBuilder().Header(1, 1, 4, 0).Chunk("gAMA", Gamma(100000)).ImageData(ZeroRows(1, 1, 4, 0)).End().Bytes());
  EXPECT_EQ(png.HeaderChunk().BitmapInfo().bmiColors[1].rgbBlue, png.GammaTable()[17]);
}

TEST(PixelBuffer, TwoBitGreyBecomesFourBitLevels) {
  // Samples 0, 1, 2, 3, stored in one byte, or interlaced in passes 1, 4
  // (column 2) and 6 (columns 1 and 3).
  for (uint8_t interlace : {0, 1}) {
    TPNGObject png;
    const TBytes rows = interlace ? TBytes{0, 0x00, 0, 0x80, 0, 0x70} : TBytes{0, 0x1B};
    LoadBytes(png, TPngBuilder().Header(4, 1, 2, 0, interlace).ImageData(Compress(rows)).End().Bytes());
    const TChunkIHDR& h = png.HeaderChunk();
    EXPECT_EQ(h.Pixels()[0], 0x05);
    EXPECT_EQ(h.Pixels()[1], 0xAF);
    EXPECT_EQ(h.BitmapInfo().bmiColors[5].rgbRed, 85);
    EXPECT_EQ(h.BitmapInfo().bmiColors[10].rgbRed, 170);
    EXPECT_EQ(h.BitmapInfo().bmiColors[15].rgbRed, 255);
    // Written again, the header says 4 bits, and stays so.
    const TBytes saved = SaveBytes(png);
    EXPECT_EQ(ChunkData(saved, "IHDR")->at(8), 4);
    EXPECT_EQ(png.HeaderChunk().Header().BitDepth, 4);
  }
}

TEST(PixelBuffer, CopyFromOtherClassAndPaletteOnRgb) {
  TPNGObject png;
  LoadBytes(png, TPngBuilder().Header(2, 2, 8, 2).ImageData(ZeroRows(2, 2, 8, 2)).End().Bytes());
  TChunkPLTE palette(&png);
  EXPECT_THROW(png.HeaderChunk().CopyFrom(palette), EPngError);
  LOGPALETTE logical;
  logical.palNumEntries = 1;
  const HPALETTE handle = CreatePalette(&logical);
  png.InstallPalette(handle, true);
  EXPECT_FALSE(bool(png.HeaderChunk().PaletteHandle()));
  EXPECT_EQ(GetObjectKind(handle), TGdiKind::Palette);  // still the caller's
  DeleteObject(handle);
}

TEST(PixelBuffer, HeaderCopyCarriesPixelsPlanesAndColours) {
  TPNGObject source;
  LoadBytes(source, ReadFileBytes(PngSuiteFile("basn4a16.png")));
  TPNGObject copy;
  LoadBytes(copy, TPngBuilder().Header(1, 1, 8, 0).ImageData(ZeroRows(1, 1, 8, 0)).End().Bytes());
  copy.HeaderChunk().CopyFrom(source.HeaderChunk());
  const TChunkIHDR& a = source.HeaderChunk();
  const TChunkIHDR& b = copy.HeaderChunk();
  const size_t pixels = size_t(a.RowBytes()) * a.Header().Height;
  EXPECT_EQ(0, std::memcmp(a.Pixels(), b.Pixels(), pixels));
  EXPECT_EQ(0, std::memcmp(a.LowBytes(), b.LowBytes(), pixels));
  EXPECT_EQ(0, std::memcmp(a.AlphaPlane(), b.AlphaPlane(), size_t(a.Header().Width) * a.Header().Height));
  EXPECT_EQ(0, std::memcmp(a.BitmapInfo().bmiColors, b.BitmapInfo().bmiColors, 1024));
}

TEST(PixelBuffer, EveryHandleIsReleased) {
  const int before = GdiLiveObjectCount();
  {
    TPNGObject png;
    for (const char* file :
         {"basn3p04.png", "basn0g02.png", "basi6a16.png", "tbrn2c08.png", "xcsn0g01.png", "basn4a08.png"})
      LoadFailure(png, ReadFileBytes(PngSuiteFile(file)));
    EXPECT_GT(GdiLiveObjectCount(), before);
    TPNGObject copy;
    LoadBytes(copy, ReadFileBytes(PngSuiteFile("basn3p08.png")));
    copy.HeaderChunk().CopyFrom(png.HeaderChunk());
  }
  EXPECT_EQ(GdiLiveObjectCount(), before);
}

TEST(Palette, LengthRules) {
  for (auto [entries, extra, failure] :
       {std::tuple{256, 0, ""}, std::tuple{257, 0, "EPNGInvalidPalette"}, std::tuple{3, 1, "EPNGInvalidPalette"}}) {
    TBytes data = PaletteOf(entries);
    data.resize(data.size() + extra);
    TPNGObject png;
    EXPECT_EQ(
        LoadFailure(png,
                    TPngBuilder().Header(1, 1, 8, 3).Chunk("PLTE", data).ImageData(ZeroRows(1, 1, 8, 3)).End().Bytes()),
        failure);
  }
}

TEST(Palette, SuggestedPaletteOfAnRgbImageIsNotInstalled) {
  TPNGObject png;
  LoadBytes(png,
            TPngBuilder().Header(1, 1, 8, 2).Chunk("PLTE", PaletteOf(4)).ImageData(ZeroRows(1, 1, 8, 2)).End().Bytes());
  EXPECT_EQ(png.HeaderChunk().BitmapInfo().bmiColors[1].rgbGreen, 0);
  EXPECT_EQ(png.Chunks().FirstOfClass<TChunkPLTE>()->FEntryCount, 4);
  EXPECT_EQ(*ChunkData(SaveBytes(png), "PLTE"), TBytes(12, 0));
}

TEST(Palette, GammaGoesInOnReadingAndOutOnWriting) {
  TPNGObject png;
  LoadBytes(png, TPngBuilder()
                     .Header(1, 1, 8, 3)
                     .Chunk("gAMA", Gamma(100000))
                     .Chunk("PLTE", {1, 2, 3})
                     .ImageData(ZeroRows(1, 1, 8, 3))
                     .End()
                     .Bytes());
  EXPECT_EQ(png.HeaderChunk().BitmapInfo().bmiColors[0].rgbRed, 21);
  EXPECT_EQ(png.Chunks().FirstOfClass<TChunkPLTE>()->PaletteEntry(0) >> 16, 21u);
  EXPECT_THROW(png.Chunks().FirstOfClass<TChunkPLTE>()->PaletteEntry(1), EPngError);
  EXPECT_EQ(*ChunkData(SaveBytes(png), "PLTE"), (TBytes{1, 2, 3}));
}

TEST(Gamma, TablesFromTheChunkValue) {
  TPNGObject png;
  TChunkgAMA gamma(&png);
  png.ResetGammaTables();
  TMemoryStream stream(TPngBuilder().Chunk("gAMA", Gamma(100000)).Bytes());
  stream.SetPosition(16);
  gamma.ReadChunk(stream, MakeChunkName("gAMA"), 4);
  EXPECT_EQ(png.GammaTable()[1], 21);
  EXPECT_EQ(png.GammaTable()[128], 186);
  EXPECT_EQ(png.GammaTable()[255], 255);
  EXPECT_EQ(png.InverseGammaTable()[21], 1);
  EXPECT_EQ(png.InverseGammaTable()[5], 5);
  for (uint32_t value : {0u, 45455u}) {
    png.ResetGammaTables();
    TMemoryStream again(TPngBuilder().Chunk("gAMA", Gamma(value)).Bytes());
    again.SetPosition(16);
    gamma.ReadChunk(again, MakeChunkName("gAMA"), 4);
    for (int i = 0; i < 256; ++i) ASSERT_EQ(png.GammaTable()[i], i) << value;
  }
}

TEST(Gamma, OddLengthReadsAsOne) {
  TPNGObject png;
  LoadBytes(png, TPngBuilder()
                     .Header(1, 1, 8, 2)
                     .Chunk("gAMA", {0, 1, 0x86, 0xA0, 0})
                     .ImageData(ZeroRows(1, 1, 8, 2))
                     .End()
                     .Bytes());
  for (int i = 0; i < 255; ++i) ASSERT_EQ(png.GammaTable()[i], 0) << i;
  EXPECT_EQ(*ChunkData(SaveBytes(png), "gAMA"), (TBytes{0, 0, 0, 1}));
  TChunkPLTE other(&png);
  EXPECT_THROW(png.Chunks().FirstOfClass<TChunkgAMA>()->CopyFrom(other), EPngError);
}

TPNGObject* PaletteImage(TPNGObject& png, const TBytes& trns) {
  LoadBytes(png, TPngBuilder()
                     .Header(1, 1, 8, 3)
                     .Chunk("PLTE", {9, 9, 9, 10, 20, 30, 50, 60, 70})
                     .Chunk("tRNS", trns)
                     .ImageData(ZeroRows(1, 1, 8, 3))
                     .End()
                     .Bytes());
  return &png;
}

TEST(Transparency, PaletteAlphaAndKeyColour) {
  TPNGObject png;
  auto* trns = PaletteImage(png, {255, 0, 255})->Chunks().FirstOfClass<TChunktRNS>();
  EXPECT_TRUE(trns->FBinaryTransparency);
  EXPECT_EQ(trns->KeyColor(), TColor(RGB(10, 20, 30)));
  EXPECT_EQ(png.KeyColor(), TColor(RGB(10, 20, 30)));
  EXPECT_EQ(trns->FAlphaValues[3], 255);
  EXPECT_TRUE(PaletteImage(png, {255, 128, 255})->Chunks().FirstOfClass<TChunktRNS>()->FBinaryTransparency);
  EXPECT_FALSE(PaletteImage(png, {0, 0})->Chunks().FirstOfClass<TChunktRNS>()->FBinaryTransparency);
  EXPECT_EQ(LoadFailure(png, TPngBuilder().Header(1, 1, 8, 3).Chunk("tRNS", TBytes(257)).Bytes()),
            "EPNGInvalidPalette");
}

TEST(Transparency, SetKeyColorRewritesTheChunk) {
  TPNGObject png;
  LoadBytes(png,
            TPngBuilder().Header(1, 1, 8, 2).Chunk("tRNS", TBytes(6)).ImageData(ZeroRows(1, 1, 8, 2)).End().Bytes());
  auto* trns = png.Chunks().FirstOfClass<TChunktRNS>();
  trns->SetKeyColor(TColor(RGB(10, 20, 30)));
  EXPECT_EQ(trns->PayloadSize(), 6);
  EXPECT_EQ(*ChunkData(SaveBytes(png), "tRNS"), (TBytes{0, 10, 0, 20, 0, 30}));
  EXPECT_EQ(trns->KeyColor(), TColor(RGB(10, 20, 30)));

  TPNGObject palette;
  trns = PaletteImage(palette, {255})->Chunks().FirstOfClass<TChunktRNS>();
  trns->SetKeyColor(TColor(RGB(50, 60, 70)));
  EXPECT_EQ(*ChunkData(SaveBytes(palette), "tRNS"), (TBytes{255, 255, 0}));
  // A colour the table lacks names the entry after the ones in use.
  trns->SetKeyColor(TColor(RGB(1, 2, 3)));
  EXPECT_EQ(trns->PayloadSize(), 4);
}

TBytes CompressedText(const std::string& keyword, uint8_t method, const TBytes& text) {
  TBytes data = Text(keyword);
  data.push_back(0);
  data.push_back(method);
  const TBytes z = Compress(text);
  data.insert(data.end(), z.begin(), z.end());
  return data;
}

TEST(TextChunks, ReadWriteAndOddLengths) {
  TPNGObject png;
  LoadBytes(png, TPngBuilder()
                     .Header(1, 1, 8, 0)
                     .Chunk("tEXt", {0, 0})
                     .Chunk("zTXt", CompressedText("m", 1, Text("hidden")))
                     .Chunk("zTXt", CompressedText("Comment", 0, TBytes(1000, 'a')))
                     .Chunk("tIME", TBytes(6, 7))
                     .Chunk("pHYs", {0, 0, 0x0B, 0x13, 0, 0, 0x0B, 0x13, 1})
                     .ImageData(ZeroRows(1, 1, 8, 0))
                     .End()
                     .Bytes());
  auto* text = static_cast<TChunktEXt*>(png.Chunks().ChunkAt(1));
  auto* hidden = static_cast<TChunkzTXt*>(png.Chunks().ChunkAt(2));
  auto* comment = static_cast<TChunkzTXt*>(png.Chunks().ChunkAt(3));
  EXPECT_EQ(text->FKeyword, "");
  EXPECT_EQ(hidden->FKeyword, "m");
  EXPECT_EQ(hidden->FText, "");
  EXPECT_EQ(comment->FText, std::string(1000, 'a'));
  EXPECT_EQ(png.Chunks().FirstOfClass<TChunktIME>()->FYear, 0);
  EXPECT_EQ(png.Chunks().FirstOfClass<TChunkpHYs>()->FPixelsPerUnitX, 2835u);

  const TBytes saved = SaveBytes(png);
  EXPECT_EQ(*ChunkData(saved, "tEXt"), TBytes{0});
  EXPECT_EQ(*ChunkData(saved, "tIME"), TBytes(7, 0));
  EXPECT_EQ(*ChunkData(saved, "pHYs"), (TBytes{0, 0, 0x0B, 0x13, 0, 0, 0x0B, 0x13, 1}));
  // An empty compressed text is written as a single space.
  const TBytes zText = *ChunkData(saved, "zTXt");
  std::vector<uint8_t> inflated;
  std::string error;
  ASSERT_TRUE(InflateWholeBuffer(zText.data() + 3, zText.size() - 3, inflated, error));
  EXPECT_EQ(std::string(inflated.begin(), inflated.end()), " ");
}

TEST(TextChunks, CompressedTextBeyondTheBoundStaysEmpty) {
  for (auto [size, kept] : {std::pair{MaxInflatedTextBytes, true}, std::pair{MaxInflatedTextBytes + 1, false}}) {
    TPNGObject png;
    LoadBytes(png, TPngBuilder()
                       .Header(1, 1, 8, 0)
                       .Chunk("zTXt", CompressedText("bomb", 0, TBytes(size, 'z')))
                       .ImageData(ZeroRows(1, 1, 8, 0))
                       .End()
                       .Bytes());
    EXPECT_EQ(png.Chunks().FirstOfClass<TChunkzTXt>()->FText.size(), kept ? size : 0u);
  }
}

// Every chunk class copies what its writing needs: a copied object saves
// the same bytes. (Gamma 45455 keeps the tables the identity, which the copy
// does not recompute.)
TEST(ChunkCopies, CopiedObjectSavesTheSameFile) {
  TBytes time{0x07, 0xE6, 12, 24, 3, 4, 5};
  TPNGObject source;
  LoadBytes(source, TPngBuilder()
                        .Header(3, 2, 8, 3)
                        .Chunk("gAMA", Gamma(45455))
                        .Chunk("PLTE", PaletteOf(4))
                        .Chunk("tRNS", {255, 0, 128})
                        .Chunk("tEXt", Text(std::string("Title") + char(0) + "copied"))
                        .Chunk("zTXt", CompressedText("Comment", 0, Text("compressed words")))
                        .Chunk("tIME", time)
                        .Chunk("pHYs", {0, 0, 0x0B, 0x13, 0, 0, 0x0B, 0x14, 1})
                        .Chunk("abCd", Text("private"))
                        .ImageData(Compress({0, 0, 1, 2, 0, 3, 2, 1}))
                        .End()
                        .Bytes());
  TPNGObject copy;
  copy.CopyFrom(&source);
  EXPECT_EQ(ChunkTypes(copy), ChunkTypes(source));
  const TBytes saved = SaveBytes(copy);
  EXPECT_EQ(saved, SaveBytes(source));
  EXPECT_EQ(*ChunkData(saved, "tIME"), time);
  EXPECT_EQ(*ChunkData(saved, "tRNS"), (TBytes{255, 0, 128}));
  EXPECT_EQ(*ChunkData(saved, "abCd"), Text("private"));
  EXPECT_EQ(*ChunkData(saved, "gAMA"), Gamma(45455));
}

TEST(ZlibHelpers, Adler32EqualsZlibs) {
  std::mt19937 random(5);
  TBytes bytes(70000);
  for (auto& b : bytes) b = uint8_t(random());
  const TBytes ones(70000, 0xFF);  // the largest sums
  for (const TBytes* data : std::initializer_list<const TBytes*>{&bytes, &ones})
    for (size_t count : {size_t(0), size_t(1), size_t(15), size_t(16), size_t(17), size_t(5551), size_t(5552),
                         size_t(5568), size_t(70000)}) {
      EXPECT_EQ(UpdateAdler32(1, data->data(), count), adler32(1, data->data(), uInt(count))) << count;
      // Continued in uneven steps from a running value.
      uint32_t ours = 1;
      uLong theirs = 1;
      for (size_t at = 0; at < count;) {
        const size_t step = std::min<size_t>(count - at, 1 + random() % 9000);
        ours = UpdateAdler32(ours, data->data() + at, step);
        theirs = adler32(theirs, data->data() + at, uInt(step));
        at += step;
      }
      EXPECT_EQ(ours, theirs) << count;
    }
}

TEST(ZlibHelpers, WholeBufferRoundTripsAndFailures) {
  TBytes text;
  std::mt19937 random(3);
  for (int i = 0; i < 1000; ++i) text.push_back(uint8_t('a' + random() % 26));
  std::vector<uint8_t> out;
  std::string error;
  ASSERT_TRUE(InflateWholeBuffer(Compress(text).data(), Compress(text).size(), out, error));
  EXPECT_EQ(out, text);
  std::vector<uint8_t> compressed;
  ASSERT_TRUE(DeflateWholeBuffer(text.data(), text.size(), 9, compressed, error));
  EXPECT_GT(compressed.size(), 256u);
  ASSERT_TRUE(InflateWholeBuffer(compressed.data(), compressed.size(), out, error));
  EXPECT_EQ(out, text);
  const TBytes garbage = Text("this is not zlib");
  EXPECT_FALSE(InflateWholeBuffer(garbage.data(), garbage.size(), out, error));
  EXPECT_EQ(out.size(), 0u);
  EXPECT_FALSE(error.empty());
  EXPECT_STREQ(ZlibErrorText(-3), "data error (-3)");
  EXPECT_STREQ(ZlibErrorText(2), "need dictionary (2)");
  EXPECT_STREQ(ZlibErrorText(3), "");
}

}  // namespace
