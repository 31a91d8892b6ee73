// Large images are deflated in pieces on the save workers and joined into
// one zlib stream. Pieces are made small here so that small images take
// that path: the stream must still inflate to exactly the predicted
// filtered rows, libpng must read the file, and our reader must read it
// back through both of its inflaters.

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>

#include "EncodeTestSupport.h"
#include "platform/base/Exceptions.h"
#include "platform/base/Streams.h"
#include "png/chunks/ChunkIHDR.h"

namespace {

struct TLayout {
  uint8_t ColorType, BitDepth;
};

constexpr TLayout Layouts[] = {{0, 1}, {0, 4},  {0, 8}, {0, 16}, {3, 1}, {3, 4}, {3, 8},
                               {2, 8}, {2, 16}, {4, 8}, {4, 16}, {6, 8}, {6, 16}};

void UsePieces(TPNGObject& png, uint32_t pieceBytes) {
  png.SetDeflatePieceBytes(pieceBytes);
  png.SetDeflatePiecesFrom(0);
}

// The cells and alpha bytes of the image: the bits of its pixels, without
// the spare bits of a row's last byte or the low bytes, which the writer
// does not keep.
TBytes Cells(const TPNGObject& png) {
  const TChunkIHDR& h = png.HeaderChunk();
  const uint64_t bits = uint64_t{h.Header().Width} * h.BitCount();
  TBytes cells;
  for (uint32_t y = 0; y < h.Header().Height; ++y) {
    const uint8_t* row = png.PixelRow(static_cast<int>(y));
    cells.insert(cells.end(), row, row + (bits + 7) / 8);
    if (bits % 8) cells.back() &= static_cast<uint8_t>(0xFF00 >> (bits % 8));
    if (const uint8_t* alpha = png.AlphaRow(static_cast<int>(y)))
      cells.insert(cells.end(), alpha, alpha + h.Header().Width);
  }
  return cells;
}

// The filtered stream deflated in pieces as the issue of pieces defines
// it, with zlib directly: each piece with the 32 KiB before it as preset
// dictionary and a sync flush (the last one finished), after zlib's header
// for the level, and the Adler-32 of the whole stream at the end.
TBytes PiecedStream(const TBytes& filtered, uint32_t pieceBytes, int level) {
  uLongf size = 64;
  TBytes out(size);
  const uint8_t nothing = 0;
  compress2(out.data(), &size, &nothing, 1, level);
  out.resize(2);
  for (size_t start = 0; start < filtered.size(); start += pieceBytes) {
    const size_t end = std::min(filtered.size(), start + pieceBytes);
    const size_t from = start > 32768 ? start - 32768 : 0;
    z_stream z{};
    deflateInit2(&z, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    if (start > from) deflateSetDictionary(&z, filtered.data() + from, static_cast<uInt>(start - from));
    TBytes piece(deflateBound(&z, end - start) + 64);
    z.next_in = const_cast<Bytef*>(filtered.data() + start);
    z.avail_in = static_cast<uInt>(end - start);
    z.next_out = piece.data();
    z.avail_out = static_cast<uInt>(piece.size());
    deflate(&z, end == filtered.size() ? Z_FINISH : Z_SYNC_FLUSH);
    out.insert(out.end(), piece.data(), piece.data() + z.total_out);
    deflateEnd(&z);
  }
  const uLong adler = adler32(adler32(0, nullptr, 0), filtered.data(), static_cast<uInt>(filtered.size()));
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(adler >> shift));
  return out;
}

TBytes ImageData(const TBytes& file) {
  TBytes joined;
  for (const TChunkRecord& c : WalkChunks(file))
    if (c.Type == "IDAT") joined.insert(joined.end(), c.Data.begin(), c.Data.end());
  return joined;
}

// Everything a written file must be: the predicted rows in one zlib
// stream, deflated in pieces as defined, read by libpng and by both of our
// inflaters as the image holds it.
::testing::AssertionResult WrittenWhole(TPNGObject& png, const TBytes& file, bool interlaced) {
  const TBytes filtered = ReferenceStream(png, interlaced, png.Filters());
  if (InflatedImageData(file) != filtered)
    return ::testing::AssertionFailure() << "the stream is not the predicted one";
  const bool pieces = png.DeflatePieceBytes() > 0 && filtered.size() >= png.DeflatePiecesFrom();
  if (pieces && ImageData(file) != PiecedStream(filtered, png.DeflatePieceBytes(), png.CompressionLevel()))
    return ::testing::AssertionFailure() << "the pieces are not the defined ones";
  const TDecodedPng decoded = DecodeWithLibpng(file);
  if (!decoded.Error.empty()) return ::testing::AssertionFailure() << "libpng: " << decoded.Error;
  if (!SamplesMatch(png, decoded)) return ::testing::AssertionFailure() << "libpng reads other samples";
  for (const uint64_t wholeLimit : {DefaultWholeInflateLimit, uint64_t{0}}) {
    TPNGObject again;
    again.SetWholeInflateLimit(wholeLimit);
    LoadFromBytes(again, file);
    if (Cells(again) != Cells(png)) return ::testing::AssertionFailure() << "our reader differs, limit " << wholeLimit;
  }
  return ::testing::AssertionSuccess();
}

TEST(ParallelWriter, EveryLayoutWidthFilterAndInterlaceRoundTrips) {
  uint32_t seed = 1;
  for (TLayout layout : Layouts)
    for (uint32_t width : {1u, 5u, 67u, 301u})
      for (bool interlaced : {false, true})
        for (TFilterSet filters :
             {TFilterSet{0x00}, TFilterSet{0x01}, TFilterSet{0x04}, TFilterSet{0x10}, TFilterSet{0x1F}})
          for (uint32_t pieceBytes : {64u, 1000u}) {
            SCOPED_TRACE("colour type " + std::to_string(layout.ColorType) + " depth " +
                         std::to_string(layout.BitDepth) + ", width " + std::to_string(width) +
                         (interlaced ? " Adam7" : "") + ", filters " + std::to_string(filters) + ", pieces " +
                         std::to_string(pieceBytes));
            TPNGObject png;
            BuildImage(png, width, 9, layout.ColorType, layout.BitDepth);
            ++seed;
            FillImage(png, seed, seed % 2 == 0);
            png.SetInterlaceMethod(interlaced ? 1 : 0);
            png.SetFilters(filters);
            UsePieces(png, pieceBytes);
            ASSERT_TRUE(WrittenWhole(png, SaveToBytes(png), interlaced));
          }
}

// Every valid PngSuite file, loaded and written again in pieces of 97
// bytes, with and without Adam7.
TEST(ParallelWriter, PngSuiteFilesRoundTrip) {
  for (const std::string& name : ValidSuiteFiles())
    for (bool interlaced : {false, true}) {
      SCOPED_TRACE(name + (interlaced ? " Adam7" : ""));
      TPNGObject png;
      LoadFromBytes(png, FileBytes(PngSuiteFile(name)));
      png.SetInterlaceMethod(interlaced ? 1 : 0);
      png.SetFilters(0x1F);
      UsePieces(png, 97);
      ASSERT_TRUE(WrittenWhole(png, SaveToBytes(png), interlaced));
    }
}

// 37 x 5 RGB: rows of 1 + 111 bytes, 560 in all. Pieces shorter than a
// row, ending one byte inside a row, at a row's end and one byte after it,
// one byte short of the whole data, the whole data and more than it.
TEST(ParallelWriter, PiecesEndAnywhere) {
  for (bool interlaced : {false, true})
    for (uint32_t height : {1u, 5u}) {
      TPNGObject png;
      BuildImage(png, 37, height, 2, 8);
      FillImage(png, height, false);
      png.SetInterlaceMethod(interlaced ? 1 : 0);
      png.SetFilters(0x1F);
      const uint32_t total = static_cast<uint32_t>(ReferenceStream(png, interlaced, 0x1F).size());
      for (uint32_t pieceBytes : {17u, 111u, 112u, 113u, total - 1, total, total + 1}) {
        SCOPED_TRACE(std::to_string(height) + " rows" + (interlaced ? " Adam7" : "") + ", pieces " +
                     std::to_string(pieceBytes));
        UsePieces(png, pieceBytes);
        ASSERT_TRUE(WrittenWhole(png, SaveToBytes(png), interlaced));
      }
    }
}

// Past the first 32 KiB a piece's dictionary is a window of the stream that
// begins inside the image, where the rows above count for the filters; and
// stored data (level 0) goes through the same joins.
TEST(ParallelWriter, EveryLevelAndLongerStreamsRoundTrip) {
  TPNGObject png;
  BuildImage(png, 300, 200, 2, 8);
  FillImage(png, 7, true);
  png.SetFilters(0x1F);
  UsePieces(png, 40000);
  for (uint8_t level = 0; level <= 9; ++level) {
    SCOPED_TRACE("level " + std::to_string(level));
    png.SetCompressionLevel(level);
    ASSERT_TRUE(WrittenWhole(png, SaveToBytes(png), false));
  }
}

// Rows of 1 + 19998 bytes under Up, rows 1 and 2 both filtered to the same
// noise: the second piece begins 15000 bytes into row 2, and its best
// matches lie in row 1, inside its dictionary, which begins in row 1 and
// so needs row 0 to be filtered as the stream has it.
TEST(ParallelWriter, ADictionaryIsTheStreamBeforeItsPiece) {
  TPNGObject png;
  BuildImage(png, 6666, 4, 2, 8);
  FillImage(png, 11, false);
  const int rowBytes = 6666 * 3;
  for (int y = 1; y <= 2; ++y)
    for (int i = 0; i < rowBytes; ++i)
      png.PixelRow(y)[i] = static_cast<uint8_t>(png.PixelRow(y - 1)[i] + png.PixelRow(3)[i]);
  png.SetFilters(FilterBit(TFilter::pfUp));
  UsePieces(png, 2 * (rowBytes + 1) + 15000);
  EXPECT_TRUE(WrittenWhole(png, SaveToBytes(png), false));
}

TEST(ParallelWriter, ImageDataIsCutIntoFullChunksButTheLast) {
  TPNGObject png;
  BuildImage(png, 400, 300, 2, 8);
  FillImage(png, 3, false);  // noise: 360 KB that do not compress
  png.SetMaxIdatSize(70000);
  UsePieces(png, 50000);
  const TBytes file = SaveToBytes(png);
  std::vector<size_t> sizes;
  for (const TChunkRecord& c : WalkChunks(file))
    if (c.Type == "IDAT") sizes.push_back(c.Data.size());
  ASSERT_GT(sizes.size(), 3u);
  for (size_t i = 0; i + 1 < sizes.size(); ++i) EXPECT_EQ(sizes[i], 70000u) << "chunk " << i;
  EXPECT_GT(sizes.back(), 0u);
  EXPECT_TRUE(WrittenWhole(png, file, false));
}

// Below the default threshold a save is one stream, the same bytes as with
// pieces switched off; above it the data goes in pieces.
TEST(ParallelWriter, SmallImagesKeepOneStream) {
  for (uint32_t height : {300u, 400u}) {
    TPNGObject png;
    BuildImage(png, 1000, height, 2, 8);  // 3001 bytes a row: 0.9 and 1.2 MB
    FillImage(png, height, true);
    const TBytes file = SaveToBytes(png);
    png.SetDeflatePieceBytes(0);
    const bool oneStream = file == SaveToBytes(png);
    EXPECT_EQ(oneStream, height == 300u) << height << " rows";
    EXPECT_TRUE(WrittenWhole(png, file, false));
  }
}

// Takes room bytes, then refuses.
class TFullStream : public TMemoryStream {
 public:
  explicit TFullStream(int64_t room) : FRoom(room) {}
  int64_t Write(const void* buffer, int64_t count) override {
    const int64_t n = std::min(count, FRoom - Position());
    return n > 0 ? TMemoryStream::Write(buffer, n) : 0;
  }

 private:
  int64_t FRoom;
};

// A write that fails while pieces are still deflating fails the save; the
// workers finish the pieces they hold before the save's memory goes.
TEST(ParallelWriter, AFailedWriteWithPiecesInFlightFailsTheSave) {
  TPNGObject png;
  BuildImage(png, 400, 300, 2, 8);
  FillImage(png, 5, false);
  UsePieces(png, 4096);
  for (int64_t room : {int64_t{100}, int64_t{70000}, int64_t{200000}}) {
    TFullStream stream(room);
    EXPECT_THROW(png.WriteToStream(stream), EWriteError) << "room " << room;
  }
}

}  // namespace
