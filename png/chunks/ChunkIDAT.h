#pragma once
// The image-data chunk. It holds no data bytes of its own: reading decodes
// the file's consecutive IDAT chunks straight into the header chunk's pixel
// buffer (or the owner's row sink, PngRowSink.h), and writing encodes that
// buffer again into IDAT chunks.

#include <array>
#include <cstdint>

#include "platform/base/Memory.h"
#include "png/chunks/Chunk.h"

struct TZlibStreamState;

// PNG standard, 8.2: the seven Adam7 passes (index 0 is pass 1).
inline constexpr int Adam7RowStart[7] = {0, 0, 4, 0, 2, 0, 1};
inline constexpr int Adam7ColumnStart[7] = {0, 4, 0, 2, 0, 1, 0};
inline constexpr int Adam7RowStep[7] = {8, 8, 8, 4, 4, 2, 2};
inline constexpr int Adam7ColumnStep[7] = {8, 8, 4, 4, 2, 2, 1};

// Pixels of an Adam7 pass over an image width (0 when the pass has none).
inline int32_t Adam7PassWidth(int pass, int32_t width) {
  return width <= Adam7ColumnStart[pass]
             ? 0
             : (width - Adam7ColumnStart[pass] + Adam7ColumnStep[pass] - 1) / Adam7ColumnStep[pass];
}

// PNG standard, 9.4: the Paeth predictor, ties going to a, then b, then c.
// Written without the three distances: with p = a + b - c, a is nearest
// when p lies between c's reflections, which reduces to comparing
// t = 3c - (a + b) with the smaller and larger of a and b. This is the
// same function (the tests check all 2^24 inputs) with a shorter chain
// from a to the result, which is what bounds row reconstruction.
inline uint8_t PaethPredictor(uint8_t a, uint8_t b, uint8_t c) {
  const int t = 3 * int{c} - (int{a} + int{b});
  const int lo = a < b ? a : b;
  const int hi = a < b ? b : a;
  const int nearLo = hi <= t ? lo : c;
  return static_cast<uint8_t>(t <= lo ? hi : nearLo);
}

// PNG standard, 9.2: reverses filter type filterType (0 to 4; any other
// value leaves the row as it is) on length bytes of row, with previous the
// reconstructed row above and pixelBytes the distance to the left byte.
void UnfilterRow(uint8_t filterType, uint8_t* row, const uint8_t* previous, uint32_t length, uint32_t pixelBytes);

// Fixed facts of one image that the row routines need; defined where the
// routines are.
struct TRowFormat;
struct TRowEncodeFormat;

class TChunkIDAT : public TChunk {
  OSTRANE_CLASS(TChunkIDAT, TChunk)
 public:
  explicit TChunkIDAT(TPNGObject* owner);
  ~TChunkIDAT() override;

  // Decodes the whole image; the stream stands at the first data byte of the
  // first IDAT chunk and is left after the CRC of the last one used.
  bool ReadChunk(TStream& stream, const TChunkName& chunkType, int32_t length) override;
  // Encodes the header's pixel buffer into IDAT chunks of at most the
  // owner's FMaxIdatSize bytes.
  bool WriteChunk(TStream& stream) override;
  // Refuses, with the PNG exception WriteChunk would raise, an image the
  // encoder cannot write, so that a save can fail before its first byte.
  void CheckWritable();
  // How the last load inflated its data: whole in one call, or as a stream.
  bool InflatedWhole() const { return FInflatedWhole; }

  // Fixed once per image: what ends up in one stored row.
  using TStoreRowRoutine = void (*)(const TRowFormat& format, const uint8_t* source, uint8_t* pixelRow,
                                    uint8_t* alphaRow, uint8_t* lowRow);
  using TStorePassRowRoutine = void (*)(const TRowFormat& format, int pass, const uint8_t* source, uint8_t* pixelRow,
                                        uint8_t* alphaRow, uint8_t* lowRow);
  // Reverses the filter of a row (filter-type byte first) against the
  // previous one and stores it, in one pass.
  using TDecodeRowRoutine = void (*)(const TRowFormat& format, uint8_t* row, const uint8_t* previous, uint8_t* pixelRow,
                                     uint8_t* alphaRow, uint8_t* lowRow);
  using TEncodeRowRoutine = void (*)(const TRowEncodeFormat& format, int pass, const uint8_t* pixelRow,
                                     const uint8_t* alphaRow, uint8_t* dest);

 private:
  // Working state of one load or save; nothing outside the chunk sees it.
  TChunkIHDR* FHeaderChunk = nullptr;
  int32_t FWidth = 0;
  int32_t FHeight = 0;
  int32_t FScanlineBytes = 0;
  uint32_t FPixelBytes = 0;
  // Decoder rows: filter-type byte then the row bytes. Only during a load.
  std::array<TZeroedBlock, 2> FScanlineBuffers;
  uint8_t FCurrentScanline = 0;
  int64_t FChunkEnd = 0;

  // Reading (ChunkIDATRead.cpp). Filtered rows come from a row source:
  // the streaming inflater, or the whole data inflated in one call.
  class TRowSource;
  class TStreamedRows;
  class TWholeRows;
  bool ReadWhole(TStream& stream, const TChunkName& chunkType, int32_t length);
  void ReadStreamed(TStream& stream, const TChunkName& chunkType, int32_t length);
  uint64_t InflatedSize() const;
  int32_t ReadInflated(TZlibStreamState& state, uint8_t* dest, int32_t count, int64_t& chunkEnd, uint32_t& crc);
  void SwitchToNextChunk(TZlibStreamState& state, int64_t& chunkEnd, uint32_t& crc);
  void DecodeSequentialRows(TRowSource& rows);
  void DecodeAdam7Passes(TRowSource& rows);
  void BuildGreyRamp();
  void ChooseRowRoutines();
  void FinishLastChunk(TZlibStreamState& state, uint32_t& crc);

  TStorePassRowRoutine FStorePassRow = nullptr;
  TDecodeRowRoutine FDecodeRow = nullptr;
  bool FInputEnded = false;
  bool FInflatedWhole = false;

  // Writing (ChunkIDATWrite.cpp).
  TEncodeRowRoutine PickRowEncoder(bool interlaced) const;
};
