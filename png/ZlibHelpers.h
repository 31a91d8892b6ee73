#pragma once
// The codec's only way to zlib: a stream state that couples zlib's stream
// record with an I/O buffer and a platform stream, the whole-buffer
// conversions of the compressed-text chunk, and zlib's result texts.

#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/base/Memory.h"

class TStream;

inline constexpr uint32_t ZlibInputBufferSize = 65535;

// Ends its zlib stream on destruction if Init… ran and End… did not, so
// every way out releases zlib's memory.
struct TZlibStreamState {
  z_stream ZStream{};
  TZeroedBlock Buffer;
  uint32_t BufferSize = 0;
  TStream* Stream = nullptr;  // not owned

  enum class TKind { None, Inflate, Deflate };
  TKind Kind = TKind::None;

  // Inflating with zlib's own check switched off: the Adler-32 of what was
  // inflated so far, and the last four input bytes consumed before the
  // current fill of Buffer (Filled bytes), so that the stream's trailer can
  // be found wherever refills and chunk borders cut it.
  uint32_t Adler = 1;
  uint32_t Filled = 0;
  uint8_t ConsumedTail[4] = {};

  TZlibStreamState() = default;
  TZlibStreamState(const TZlibStreamState&) = delete;
  TZlibStreamState& operator=(const TZlibStreamState&) = delete;
  ~TZlibStreamState();
};

// Zeroes the record, allocates the 65535-byte input buffer, records the
// stream and starts inflating (zlib's default window).
void InitInflateState(TStream& stream, TZlibStreamState& state);
// Zeroes the record, allocates an output buffer of bufferSize bytes as the
// whole output space, records the stream and starts deflating at level.
void InitDeflateState(TStream& stream, int level, uint32_t bufferSize, TZlibStreamState& state);
// Zeroes the record and starts a raw deflate stream at level (zlib's
// default window, memory level and strategy, but neither its header nor
// its checksum): one piece of a stream that the caller frames and joins.
// No buffer and no stream.
void InitRawDeflateState(int level, TZlibStreamState& state);
void EndInflateState(TZlibStreamState& state);
void EndDeflateState(TZlibStreamState& state);

// The Adler-32 of RFC 1950 continued over count bytes (1 to start), the
// same value as zlib's adler32, sixteen bytes at a time where the machine
// has vectors.
uint32_t UpdateAdler32(uint32_t adler, const uint8_t* bytes, size_t count);
// Before Buffer is filled again: its Filled bytes have all been consumed.
void KeepConsumedTail(TZlibStreamState& state);
// The big-endian value of the last four input bytes inflate consumed: the
// stream's Adler-32 trailer once inflate has reported its end.
uint32_t ConsumedTrailer(const TZlibStreamState& state);

// Whole-buffer conversions in 256-byte steps. On failure the result is false
// and errorText holds zlib's message (empty when it gives none). Inflating
// stops with false once the output would exceed outputLimit bytes.
bool InflateWholeBuffer(const uint8_t* input, size_t inputSize, std::vector<uint8_t>& output, std::string& errorText,
                        size_t outputLimit = SIZE_MAX);
bool DeflateWholeBuffer(const uint8_t* input, size_t inputSize, int level, std::vector<uint8_t>& output,
                        std::string& errorText);

// ZlibErrorTexts: "data error (-3)" and so on, for zlib results -6 to 2;
// an empty text for any other value.
const char* ZlibErrorText(int result);
