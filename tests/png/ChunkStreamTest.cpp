// The chunk stream: signature, load rules, trimming on failure, unknown
// chunks, save order; and the image-data reader's walk across IDAT chunks.

#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "PngTestSupport.h"
#include "platform/graphics/Picture.h"
#include "png/ChunkRegistry.h"
#include "png/PngErrors.h"
#include "png/chunks/ChunkIDAT.h"
#include "png/chunks/ChunkIEND.h"
#include "png/chunks/ChunkIHDR.h"
#include "png/chunks/ChunkPLTE.h"
#include "png/chunks/ChunkzTXt.h"

namespace {

// A 4 x 3 8-bit grey image whose pixel (x, y) is 10 * y + x.
TBytes GreyRows() {
  std::vector<TBytes> rows;
  for (uint8_t y = 0; y < 3; ++y)
    rows.push_back({uint8_t(10 * y), uint8_t(10 * y + 1), uint8_t(10 * y + 2), uint8_t(10 * y + 3)});
  return UnfilteredRows(rows);
}

TPngBuilder GreyImage() { return std::move(TPngBuilder().Header(4, 3, 8, 0)); }

uint8_t GreyPixel(const TPNGObject& png, int x, int y) {
  const TChunkIHDR& h = png.HeaderChunk();
  return h.Pixels()[h.RowBytes() * (h.Header().Height - 1 - y) + x];
}

void ExpectGreyImage(const TPNGObject& png) {
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(GreyPixel(png, x, y), 10 * y + x) << x << "," << y;
}

TEST(ChunkStream, SignatureShortOrWrongLeavesTheObjectEmpty) {
  const TBytes valid = GreyImage().ImageData(Compress(GreyRows())).End().Bytes();
  for (const TBytes& bad : {TBytes(valid.begin(), valid.begin() + 7), TBytes{}, [&] {
                              TBytes b = valid;
                              b[3] = 'g';
                              return b;
                            }()}) {
    TPNGObject png;
    LoadBytes(png, valid);
    EXPECT_EQ(LoadFailure(png, bad), "EPNGInvalidFileHeader");
    EXPECT_TRUE(png.IsEmpty());
  }
}

// A grey image with count text chunks between header and image data.
TPngBuilder ManyChunks(int count, const TBytes& idat) {
  TPngBuilder b = GreyImage();
  for (int i = 0; i < count; ++i) b.Chunk("tEXt", Text(std::string("k") + char(0) + std::to_string(i)));
  return std::move(b.ImageData(idat));
}

std::string ManyChunkTypes(int count) {
  std::string types = "IHDR";
  for (int i = 0; i < count; ++i) types += " tEXt";
  return types + " IDAT";
}

TEST(ChunkStream, LoadRulesKeepTheChunksReadBeforeAFailure) {
  const TBytes idat = Compress(GreyRows());
  // The list grows by ten slots at a time; these cross two steps.
  const std::string manyTypes = ManyChunkTypes(19), manyTypesTime = manyTypes + " tIME";
  struct TCase {
    const char* Name;
    TBytes File;
    const char* Failure;
    const char* Chunks;
  } cases[] = {
      {"cHRM first", TPngBuilder().Chunk("cHRM", TBytes(32)).Bytes(), "EPNGIHDRNotFirst", ""},
      {"end after a whole chunk", GreyImage().ImageData(idat).Bytes(), "EPngUnexpectedEnd", "IHDR IDAT"},
      {"length cut short", GreyImage().ImageData(idat).Raw({0, 0}).Bytes(), "EPngUnexpectedEnd", "IHDR IDAT"},
      {"header then end", GreyImage().End().Bytes(), "EPNGNoImageData", "IHDR IEND"},
      {"unknown critical", GreyImage().Chunk("AbCd", Text("x")).ImageData(idat).End().Bytes(),
       "EPNGUnknownCriticalChunk", "IHDR AbCd"},
      {"bad ancillary CRC", GreyImage().BadCrcChunk("tEXt", Text("a\0b")).ImageData(idat).End().Bytes(),
       "EPngInvalidCRC", "IHDR tEXt"},
      {"length of 2^31", GreyImage().Raw({0x80, 0, 0, 0, 't', 'E', 'X', 't'}).Bytes(), "EPngUnexpectedEnd", "IHDR"},
      {"first chunk of 2^31 bytes", TPngBuilder().Raw({0x80, 0, 0, 0, 'c', 'H', 'R', 'M'}).Bytes(), "EPNGIHDRNotFirst",
       ""},
      {"end after 21 chunks", ManyChunks(19, idat).Bytes(), "EPngUnexpectedEnd", manyTypes.c_str()},
      {"bad CRC in chunk 21", ManyChunks(19, idat).BadCrcChunk("tIME", TBytes(7)).Bytes(), "EPngInvalidCRC",
       manyTypesTime.c_str()},
      {"header of 12 bytes", TPngBuilder().Chunk("IHDR", TBytes(12)).Bytes(), "EPngInvalidIHDR", "IHDR"},
      {"width 65536", TPngBuilder().Header(65536, 1, 8, 0).Bytes(), "EPNGSizeExceeds", "IHDR"},
      {"width 0", TPngBuilder().Header(0, 1, 8, 0).Bytes(), "EPngInvalidIHDR", "IHDR"},
      {"colour type 5", TPngBuilder().Header(1, 1, 8, 5).Bytes(), "EPngInvalidIHDR", "IHDR"},
      {"grey at depth 3", TPngBuilder().Header(1, 1, 3, 0).Bytes(), "EPngInvalidIHDR", "IHDR"},
      {"interlace 2", TPngBuilder().Header(1, 1, 8, 0, 2).Bytes(), "EPNGUnknownInterlace", "IHDR"},
      {"no row routine", TPngBuilder().Header(2, 2, 4, 2).ImageData(Compress(TBytes(8))).End().Bytes(),
       "EPngInvalidIHDR", "IHDR IDAT"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TPNGObject png;
    EXPECT_EQ(LoadFailure(png, c.File), c.Failure);
    EXPECT_EQ(ChunkTypes(png), c.Chunks);
  }
}

// "Class: message" of what the action raises, "" when it raises nothing.
template <class F>
std::string Failure(F&& action) {
  try {
    action();
  } catch (const Exception& e) {
    return std::string(e.ClassName()) + ": " + e.Message();
  }
  return "";
}

// The texts are the product's own, odd spellings included; users see them.
TEST(ChunkStream, EveryFailureCarriesItsFixedMessage) {
  const TBytes idat = Compress(GreyRows());
  const std::string png = "\"Portable Network Graphics\"";
  auto load = [](const TBytes& file) {
    return [file] {
      TPNGObject target;
      LoadBytes(target, file);
    };
  };
  const std::pair<std::function<void()>, std::string> cases[] = {
      {load(Text("not a png file")), "EPNGInvalidFileHeader: The file being readed is not a valid " + png +
                                         " image because it contains an invalid header. This file may be corruped, "
                                         "try obtaining it again."},
      {load(TPngBuilder().Chunk("gAMA", TBytes(4)).Bytes()),
       "EPNGIHDRNotFirst: This " + png +
           " image is not supported or it might be invalid.\r\n(IHDR chunk is not the first)"},
      {load(GreyImage().ImageData(idat).Bytes()),
       "EPngUnexpectedEnd: This " + png + " image is invalid because the decoder found an unexpected end of the file."},
      {load(GreyImage().BadCrcChunk("tEXt", Text("a\0b")).Bytes()),
       "EPngInvalidCRC: This " + png + " image is not valid because it contains invalid pieces of data (crc error)"},
      {load(TPngBuilder().Chunk("IHDR", TBytes(12)).Bytes()),
       "EPngInvalidIHDR: The " + png +
           " image could not be loaded because one of its main piece of data (ihdr) might be corrupted"},
      {load(TPngBuilder().Header(1, 65536, 8, 0).Bytes()),
       "EPNGSizeExceeds: This " + png +
           " image is not supported because either it's width or height exceeds the maximum size, which is 65535 "
           "pixels length."},
      {load(TPngBuilder().Chunk("IHDR", {0, 0, 0, 1, 0, 0, 0, 1, 8, 0, 1, 0, 0}).Bytes()),
       "EPNGUnknownCompression: This " + png +
           " image is encoded with an unknown compression scheme which could not be decoded."},
      {load(TPngBuilder().Header(1, 1, 8, 0, 7).Bytes()),
       "EPNGUnknownInterlace: This " + png + " image uses an unknown interlace scheme which could not be decoded."},
      {load(GreyImage().Chunk("ABCD", {}).Bytes()),
       "EPNGUnknownCriticalChunk: This " + png +
           " image contains an unknown critical part which could not be decoded."},
      {load(GreyImage().End().Bytes()), "EPNGNoImageData: This " + png + " image contains no data."},
      {load(GreyImage().ImageData(TBytes(idat.begin(), idat.begin() + 5)).End().Bytes()),
       "EPNGMissingMultipleIDAT: This " + png + " image is invalid because it has missing image parts."},
      {load(GreyImage().Chunk("PLTE", TBytes(4)).Bytes()),
       "EPNGInvalidPalette: The " + png + " image contains an invalid palette."},
      {[] { TPNGObject().HeaderChunk(); },
       "EPNGHeaderNotPresent: This operation is not valid because the current image contains no valid header."},
      {[] {
         TPNGObject owner;
         TChunkIHDR(&owner).CopyFrom(TChunkIEND(&owner));
       },
       "EPngError: The chunks must be compatible to be assigned."},
      {[] {
         TPNGObject owner;
         TChunkPLTE(&owner).PaletteEntry(0);
       },
       "EPngError: There is no such palette entry."},
  };
  for (const auto& [action, expected] : cases) EXPECT_EQ(Failure(action), expected);
  // Siblings directly under Exception: catching one never catches another.
  int count = 0;
  const TClassInfo* const* classes = PngErrorClasses(count);
  EXPECT_EQ(count, 17);
  for (int i = 0; i < count; ++i) EXPECT_EQ(classes[i]->Parent(), &Exception::StaticClass()) << classes[i]->Name();
}

TEST(ChunkStream, ListHoldsExactlyTheChunksOfALongFile) {
  TPNGObject png;
  LoadBytes(png, ManyChunks(25, Compress(GreyRows())).End().Bytes());
  ASSERT_EQ(png.Chunks().SlotCount(), 28u);
  EXPECT_EQ(ChunkTypes(png), ManyChunkTypes(25) + " IEND");
  EXPECT_EQ(static_cast<TChunktEXt*>(png.Chunks().ChunkAt(25))->FText, "24");
  ExpectGreyImage(png);
}

TEST(ChunkStream, WidthOf65535PassesTheHeaderChecks) {
  TPNGObject png;
  EXPECT_EQ(LoadFailure(png, TPngBuilder().Header(65535, 1, 1, 0).End().Bytes()), "EPNGNoImageData");
  EXPECT_EQ(png.HeaderChunk().RowBytes(), 8192);
}

// A header, then a private chunk that brings the stream after the header
// to exactly `remaining` bytes (with the end chunk), so that only the header
// decides whether the image can be complete.
TBytes HeaderWithRemaining(uint32_t width, uint32_t height, uint8_t interlace, size_t remaining) {
  return TPngBuilder().Header(width, height, 1, 0, interlace).Chunk("prVt", TBytes(remaining - 24)).End().Bytes();
}

// Deflate expands by at most 1032 : 1: an image whose inflated data (rows
// with their filter bytes, per Adam7 pass) needs more than 1032 times the
// rest of the stream cannot be complete and is refused before its buffer
// exists. Above 2^28 pixels every image is refused as too large.
TEST(ChunkStream, HeaderSizesAreBoundedByTheDataLeftAndTheLargestImage) {
  struct TCase {
    const char* Name;
    uint32_t Width, Height;
    uint8_t Interlace;
    size_t Remaining;
    const char* Failure;
  } cases[] = {
      // 16384 rows of 2049 bytes: 33570816 bytes, 32530 * 1032 and a bit.
      {"largest for its data", 16384, 16384, 0, 32530, "EPNGNoImageData"},
      {"one byte short", 16384, 16384, 0, 32529, "EPngUnexpectedEnd"},
      // The passes need 33585152 bytes with their own filter bytes.
      {"interlaced, largest for its data", 16384, 16384, 1, 32544, "EPNGNoImageData"},
      {"interlaced, one byte short", 16384, 16384, 1, 32543, "EPngUnexpectedEnd"},
      {"2^28 pixels", 16384, 16384, 0, 40000, "EPNGNoImageData"},
      {"one row above 2^28 pixels", 16384, 16385, 0, 40000, "EOutOfMemory"},
      {"a few bytes claiming 65535 x 65535", 65535, 65535, 0, 30, "EPngUnexpectedEnd"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TPNGObject png;
    EXPECT_EQ(LoadFailure(png, HeaderWithRemaining(c.Width, c.Height, c.Interlace, c.Remaining)), c.Failure);
    EXPECT_EQ(png.HeaderChunk().HasBuffer(), std::string(c.Failure) == "EPNGNoImageData");
  }
}

// A file cut inside a chunk ends unexpectedly, whatever the chunk, and
// without reserving the length the chunk claims.
TEST(ChunkStream, ChunkRunningPastTheEndIsAnUnexpectedEndWithoutReservingItsLength) {
  const TBytes idat = Compress(GreyRows());
  const TBytes whole = GreyImage().ImageData(idat).End().Bytes();
  const TBytes text = GreyImage().Chunk("tEXt", Text(std::string("key") + char(0) + "value")).ImageData(idat).End().Bytes();
  auto cut = [](const TBytes& bytes, size_t size) { return TBytes(bytes.begin(), bytes.begin() + size); };
  struct TCase {
    const char* Name;
    TBytes File;
  } cases[] = {
      // Claims 2 GiB - 1 of text; the stream holds 3 bytes of it.
      {"length of 2 GiB - 1", GreyImage().Raw({0x7F, 0xFF, 0xFF, 0xFF, 't', 'E', 'X', 't', 'a', 'b', 'c'}).Bytes()},
      {"inside a text chunk", cut(text, 33 + 8 + 4)},
      {"inside a chunk's CRC", cut(text, 33 + 8 + 9 + 2)},
      {"inside the image data", cut(whole, 33 + 8 + idat.size() / 2)},
      {"inside the image data's CRC", cut(whole, 33 + 8 + idat.size() + 3)},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TPNGObject png;
    EXPECT_EQ(LoadFailure(png, c.File), "EPngUnexpectedEnd");
    if (png.Chunks().SlotCount() > 1 && png.Chunks().ChunkAt(1)) {
      EXPECT_LE(png.Chunks().ChunkAt(1)->PayloadSize(), 9);
    }
  }
}

TEST(ChunkStream, ChromaticitiesAndRepeatedImageDataAreSkipped) {
  const TBytes idat = Compress(GreyRows());
  // The skipped chunks' CRCs are not tested.
  const TBytes file = GreyImage()
                          .BadCrcChunk("cHRM", TBytes(32))
                          .ImageData(idat)
                          .Chunk("tEXt", Text("k\0v"))
                          .BadCrcChunk("IDAT", idat)
                          .End()
                          .Bytes();
  TPNGObject png;
  LoadBytes(png, file);
  EXPECT_EQ(ChunkTypes(png), "IHDR IDAT tEXt IEND");
  ExpectGreyImage(png);
  EXPECT_EQ(png.Chunks().ChunkAt(1)->PayloadSize(), 0);
}

TEST(ChunkStream, UnknownAncillaryChunkIsKeptAndWrittenBackUnchanged) {
  const TBytes idat = Compress(GreyRows());
  const TBytes unknown = TPngBuilder().Chunk("abCd", Text("private data")).Bytes();
  const TBytes file = GreyImage().Raw(TBytes(unknown.begin() + 8, unknown.end())).ImageData(idat).End().Bytes();
  TPNGObject png;
  LoadBytes(png, file);
  EXPECT_EQ(ChunkTypes(png), "IHDR abCd IDAT IEND");
  EXPECT_TRUE(&png.Chunks().ChunkAt(1)->ClassType() == &TChunk::StaticClass());
  const TBytes saved = SaveBytes(png);
  EXPECT_NE(std::search(saved.begin(), saved.end(), unknown.begin() + 8, unknown.end()), saved.end());
}

TEST(ChunkStream, SavingAnEmptyObjectWritesTheSignatureOnly) {
  TPNGObject png;
  EXPECT_EQ(SaveBytes(png), TPngBuilder().Bytes());
}

TEST(ChunkStream, SettingsAndClassTypes) {
  TPNGObject png;
  EXPECT_EQ(png.Filters(), FilterBit(TFilter::pfSub));
  EXPECT_EQ(png.CompressionLevel(), 7);
  png.SetMaxIdatSize(1000);
  EXPECT_EQ(png.MaxIdatSize(), 65535);
  png.SetMaxIdatSize(100000);
  EXPECT_EQ(png.MaxIdatSize(), 100000);
  EXPECT_EQ(TChunk::ClassChunkType(TChunk::StaticClass()), "");
  EXPECT_EQ(TChunk::ClassChunkType(TChunkzTXt::StaticClass()), "zTXt");
  TChunkIDAT idat(&png);
  EXPECT_EQ(ChunkNameText(idat.ChunkType()), "IDAT");
  EXPECT_EQ(idat.PayloadSize(), 0);
}

TEST(ChunkStream, FirstOfClassFindsDerivedClasses) {
  TPNGObject png;
  const TBytes file = GreyImage()
                          .Chunk("zTXt",
                                 [] {
                                   TBytes d = Text("k");
                                   d.push_back(0);
                                   d.push_back(0);
                                   TBytes z = Compress(Text("hello"));
                                   d.insert(d.end(), z.begin(), z.end());
                                   return d;
                                 }())
                          .Chunk("tEXt", Text("a\0b"))
                          .ImageData(Compress(GreyRows()))
                          .End()
                          .Bytes();
  LoadBytes(png, file);
  auto* text = png.Chunks().FirstOfClass<TChunktEXt>();
  ASSERT_NE(text, nullptr);
  EXPECT_TRUE(text->Is<TChunkzTXt>());
  EXPECT_EQ(text->FText, "hello");
  EXPECT_EQ(png.Chunks().FirstOfClass<TChunkIDAT>(), png.Chunks().ChunkAt(3));
}

TEST(CodecStartup, RegistersTheFormatAndTheTenChunkClasses) {
  const TGraphicClass found = TPicture::FindGraphicClass("png");
  ASSERT_TRUE(bool(found));
  EXPECT_EQ(found.ClassName(), "TPNGObject");
  auto it = std::find_if(TPicture::FileFormats().begin(), TPicture::FileFormats().end(),
                         [](const TFileFormat& f) { return f.Extension == "png"; });
  ASSERT_NE(it, TPicture::FileFormats().end());
  EXPECT_EQ(it->Description, "Portable Network Graphics");
  ASSERT_NE(ChunkClassRegistry(), nullptr);
  EXPECT_EQ(ChunkClassRegistry()->SlotCount(), 10u);
  // The registry constructs through the class reference; the picture
  // through its own.
  auto graphic = found.Create();
  EXPECT_TRUE(graphic->Is<TPNGObject>());
  EXPECT_TRUE(graphic->IsEmpty());
}

TEST(PointerList, SlotsBeyondTheCountAreNone) {
  TPNGPointerList list(nullptr);
  int a = 0, b = 0;
  list.AppendItem(&a);
  list.AppendItem(&b);
  list.AppendItem(&a);
  EXPECT_EQ(list.ItemAt(3), nullptr);
  list.SetItemAt(3, &b);
  EXPECT_EQ(list.SlotCount(), 3u);
  // The last slot holding the item goes.
  EXPECT_EQ(list.RemoveItem(&a), &a);
  EXPECT_EQ(list.SlotCount(), 2u);
  EXPECT_EQ(list.ItemAt(0), &a);
  EXPECT_EQ(list.ItemAt(1), &b);
  EXPECT_EQ(list.RemoveItem(nullptr), nullptr);
}

// ---- The image-data reader across chunks.

TEST(ImageDataReader, RowsCrossingChunkBordersDecodeLikeOneChunk) {
  std::mt19937 random(7);
  const TBytes idat = Compress(GreyRows(), 0);  // stored: rows cross borders byte for byte
  for (int trial = 0; trial < 50; ++trial) {
    std::vector<size_t> sizes;
    for (size_t total = 0; total < idat.size();) {
      const size_t n = random() % 6;  // empty chunks included
      sizes.push_back(n);
      total += n;
    }
    TPNGObject png;
    LoadBytes(png, GreyImage().SplitImageData(idat, sizes).End().Bytes());
    ExpectGreyImage(png);
    EXPECT_EQ(ChunkTypes(png), "IHDR IDAT IEND");
  }
}

TEST(ImageDataReader, EveryChunkReadHasItsCrcChecked) {
  const TBytes idat = Compress(GreyRows(), 0);
  const size_t third = idat.size() / 3;
  auto file = [&](int badChunk) {
    TPngBuilder b = GreyImage();
    for (int i = 0; i < 3; ++i) {
      TBytes part(idat.begin() + i * third, i == 2 ? idat.end() : idat.begin() + (i + 1) * third);
      if (i == badChunk)
        b.BadCrcChunk("IDAT", part);
      else
        b.Chunk("IDAT", part);
    }
    return b.End().Bytes();
  };
  for (int bad = 0; bad < 3; ++bad) {
    TPNGObject png;
    EXPECT_EQ(LoadFailure(png, file(bad)), "EPngInvalidCRC") << bad;
  }
}

TEST(ImageDataReader, ChunkAfterTheLastRowIsNotRead) {
  // The zlib stream ends in the first chunk; the second is never opened.
  const TBytes idat = Compress(GreyRows());
  TPNGObject png;
  LoadBytes(png, GreyImage().ImageData(idat).BadCrcChunk("IDAT", Text("garbage")).End().Bytes());
  ExpectGreyImage(png);
}

TEST(ImageDataReader, ImageDataFollowedByAnotherChunkWhileRowsAreMissing) {
  const TBytes idat = Compress(GreyRows(), 0);
  TPNGObject png;
  const TBytes file = GreyImage().ImageData(TBytes(idat.begin(), idat.begin() + 10)).End().Bytes();
  EXPECT_EQ(LoadFailure(png, file), "EPNGMissingMultipleIDAT");
}

TEST(ImageDataReader, CorruptDeflateStreamNamesZlibsResult) {
  TBytes idat = Compress(GreyRows());
  idat[0] = 0x78;
  idat[2] ^= 0xFF;
  TPNGObject png;
  try {
    LoadBytes(png, GreyImage().ImageData(idat).End().Bytes());
    FAIL() << "loaded";
  } catch (const EPNGZLIBError& e) {
    EXPECT_EQ(e.Message(),
              "Could not decompress the image because it contains invalid compressed data.\r\n Description: data "
              "error (-3)");
  }
}

TEST(ImageDataReader, WrongAdlerChecksumIsADecompressionError) {
  // Every chunk CRC is right; only the zlib stream's own checksum is off,
  // in each of its four bytes. Whole, the stream's checksum is read with
  // its last row. A stream of two rows for three is read to its end, which
  // is cut into chunks of 1 to 5 bytes so that the checksum straddles
  // refills and chunk borders.
  const TBytes rows = GreyRows();
  struct TCase {
    TBytes Stream;
    size_t Piece;
  };
  std::vector<TCase> cases{{Compress(rows), 0}};
  for (size_t piece = 1; piece <= 5; ++piece)
    cases.push_back({Compress(TBytes(rows.begin(), rows.begin() + 10)), piece});
  for (const TCase& c : cases)
    for (int flipped = -1; flipped < 4; ++flipped) {
      SCOPED_TRACE(std::to_string(c.Piece) + " byte chunks, trailer byte " + std::to_string(flipped));
      TBytes idat = c.Stream;
      if (flipped >= 0) idat[idat.size() - 4 + flipped] ^= 0x10;
      const std::vector<size_t> pieces(c.Piece ? idat.size() / c.Piece : 0, c.Piece);
      const TBytes file = GreyImage().SplitImageData(idat, pieces).End().Bytes();
      if (flipped < 0) {
        TPNGObject png;
        LoadBytes(png, file);
        EXPECT_EQ(GreyPixel(png, 3, 1), 13);
        continue;
      }
      const std::string failure = Failure([&] {
        TPNGObject png;
        LoadBytes(png, file);
      });
      EXPECT_TRUE(failure.starts_with("EPNGZLIBError: ") && failure.ends_with("Description: data error (-3)"))
          << failure;
    }
}

TEST(ImageDataReader, StreamEndBeforeTheLastRowLeavesTheRestZero) {
  // A complete zlib stream of two rows for a three-row image: decoding
  // stops, and the CRC is still checked where it stands.
  const TBytes rows = GreyRows();
  TPNGObject png;
  LoadBytes(png, GreyImage().ImageData(Compress(TBytes(rows.begin(), rows.begin() + 10))).End().Bytes());
  for (int x = 0; x < 4; ++x) {
    EXPECT_EQ(GreyPixel(png, x, 1), 10 + x);
    EXPECT_EQ(GreyPixel(png, x, 2), 0);
  }
}

}  // namespace
