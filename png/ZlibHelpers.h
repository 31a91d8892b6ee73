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
void EndInflateState(TZlibStreamState& state);
void EndDeflateState(TZlibStreamState& state);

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
