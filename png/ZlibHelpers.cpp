#include "png/ZlibHelpers.h"

#include <algorithm>
#include <cstring>
#include <memory>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// The version the codec was written against; zlib accepts any 1.x here.
constexpr const char* ZlibVersion = "1.2.3";
constexpr uInt WholeBufferStep = 256;

const char* const ZlibErrorTexts[] = {"incompatible version (-6)",
                                      "buffer error (-5)",
                                      "insufficient memory (-4)",
                                      "data error (-3)",
                                      "stream error (-2)",
                                      "file error (-1)",
                                      "(0)",
                                      "stream end (1)",
                                      "need dictionary (2)"};

std::string MessageOf(const z_stream& z) { return z.msg ? std::string(z.msg) : std::string(); }

// Ends a started stream on every way out of the function that started it.
struct TInflateEnd {
  void operator()(z_stream* z) const { inflateEnd(z); }
};
struct TDeflateEnd {
  void operator()(z_stream* z) const { deflateEnd(z); }
};
using TInflateGuard = std::unique_ptr<z_stream, TInflateEnd>;
using TDeflateGuard = std::unique_ptr<z_stream, TDeflateEnd>;

constexpr uint32_t AdlerBase = 65521;
// The most bytes whose sums cannot overflow 32 bits before the modulo.
constexpr size_t AdlerRun = 5552;

uint32_t ScalarAdler32(uint32_t s1, uint32_t s2, const uint8_t* bytes, size_t count) {
  while (count > 0) {
    const size_t run = std::min(count, AdlerRun);
    for (size_t i = 0; i < run; ++i) s2 += s1 += bytes[i];
    s1 %= AdlerBase;
    s2 %= AdlerBase;
    bytes += run;
    count -= run;
  }
  return s2 << 16 | s1;
}

#if defined(__SSE2__)
// Per 16-byte block: s2 gains 16 times s1 at the block's start plus byte k
// weighted 16 - k; s1 gains the bytes' sum.
uint32_t VectorAdler32(uint32_t adler, const uint8_t* bytes, size_t count) {
  uint32_t s1 = adler & 0xFFFF, s2 = adler >> 16;
  const __m128i zero = _mm_setzero_si128();
  const __m128i weightsLow = _mm_setr_epi16(16, 15, 14, 13, 12, 11, 10, 9);
  const __m128i weightsHigh = _mm_setr_epi16(8, 7, 6, 5, 4, 3, 2, 1);
  while (count >= 16) {
    const size_t blocks = std::min(count / 16, AdlerRun / 16);
    __m128i sum = zero, sumsBefore = zero, weighted = zero;
    for (size_t b = 0; b < blocks; ++b, bytes += 16) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
      sumsBefore = _mm_add_epi32(sumsBefore, sum);
      sum = _mm_add_epi32(sum, _mm_sad_epu8(v, zero));
      weighted = _mm_add_epi32(weighted, _mm_madd_epi16(_mm_unpacklo_epi8(v, zero), weightsLow));
      weighted = _mm_add_epi32(weighted, _mm_madd_epi16(_mm_unpackhi_epi8(v, zero), weightsHigh));
    }
    uint32_t lanes[3][4];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(lanes[0]), sum);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(lanes[1]), sumsBefore);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(lanes[2]), weighted);
    const uint64_t byteSum = uint64_t{lanes[0][0]} + lanes[0][2];
    const uint64_t before = uint64_t{lanes[1][0]} + lanes[1][2];
    const uint64_t weight = uint64_t{lanes[2][0]} + lanes[2][1] + lanes[2][2] + lanes[2][3];
    s2 = static_cast<uint32_t>((s2 + 16 * (blocks * s1 + before) + weight) % AdlerBase);
    s1 = static_cast<uint32_t>((s1 + byteSum) % AdlerBase);
    count -= blocks * 16;
  }
  return ScalarAdler32(s1, s2, bytes, count);
}
#else
uint32_t VectorAdler32(uint32_t adler, const uint8_t* bytes, size_t count) {
  return ScalarAdler32(adler & 0xFFFF, adler >> 16, bytes, count);
}
#endif

}  // namespace

const char* ZlibErrorText(int result) {
  if (result < -6 || result > 2) return "";
  return ZlibErrorTexts[result + 6];
}

TZlibStreamState::~TZlibStreamState() {
  if (Kind == TKind::Inflate) inflateEnd(&ZStream);
  if (Kind == TKind::Deflate) deflateEnd(&ZStream);
}

uint32_t UpdateAdler32(uint32_t adler, const uint8_t* bytes, size_t count) {
  return VectorAdler32(adler, bytes, count);
}

void KeepConsumedTail(TZlibStreamState& state) {
  uint8_t* tail = state.ConsumedTail;
  const uint32_t n = state.Filled;
  if (n >= 4) {
    std::memcpy(tail, state.Buffer.get() + n - 4, 4);
  } else if (n > 0) {
    std::memmove(tail, tail + n, 4 - n);
    std::memcpy(tail + 4 - n, state.Buffer.get(), n);
  }
  state.Filled = 0;
}

uint32_t ConsumedTrailer(const TZlibStreamState& state) {
  const size_t consumed = static_cast<size_t>(state.ZStream.next_in - state.Buffer.get());
  uint8_t last[4];
  const size_t fromBuffer = std::min<size_t>(consumed, 4);
  std::memcpy(last, state.ConsumedTail + fromBuffer, 4 - fromBuffer);
  std::memcpy(last + 4 - fromBuffer, state.Buffer.get() + consumed - fromBuffer, fromBuffer);
  return uint32_t{last[0]} << 24 | uint32_t{last[1]} << 16 | uint32_t{last[2]} << 8 | last[3];
}

void InitInflateState(TStream& stream, TZlibStreamState& state) {
  state.ZStream = z_stream{};
  state.Adler = 1;
  state.Filled = 0;
  std::memset(state.ConsumedTail, 0, sizeof state.ConsumedTail);
  state.Buffer = AllocateZeroed(ZlibInputBufferSize);
  state.BufferSize = ZlibInputBufferSize;
  state.Stream = &stream;
  if (inflateInit_(&state.ZStream, ZlibVersion, sizeof(z_stream)) == Z_OK)
    state.Kind = TZlibStreamState::TKind::Inflate;
}

void InitDeflateState(TStream& stream, int level, uint32_t bufferSize, TZlibStreamState& state) {
  state.ZStream = z_stream{};
  state.Buffer = AllocateZeroed(bufferSize);
  state.BufferSize = bufferSize;
  state.Stream = &stream;
  state.ZStream.next_out = state.Buffer.get();
  state.ZStream.avail_out = bufferSize;
  if (deflateInit_(&state.ZStream, level, ZlibVersion, sizeof(z_stream)) == Z_OK)
    state.Kind = TZlibStreamState::TKind::Deflate;
}

void InitRawDeflateState(int level, TZlibStreamState& state) {
  state.ZStream = z_stream{};
  // 8: zlib's default memory level, which its header does not name.
  if (deflateInit2_(&state.ZStream, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY, ZlibVersion,
                    sizeof(z_stream)) == Z_OK)
    state.Kind = TZlibStreamState::TKind::Deflate;
}

void EndInflateState(TZlibStreamState& state) {
  if (state.Kind == TZlibStreamState::TKind::Inflate) inflateEnd(&state.ZStream);
  state.Kind = TZlibStreamState::TKind::None;
  state.Buffer.reset();
}

void EndDeflateState(TZlibStreamState& state) {
  if (state.Kind == TZlibStreamState::TKind::Deflate) deflateEnd(&state.ZStream);
  state.Kind = TZlibStreamState::TKind::None;
  state.Buffer.reset();
}

bool InflateWholeBuffer(const uint8_t* input, size_t inputSize, std::vector<uint8_t>& output, std::string& errorText,
                        size_t outputLimit) {
  output.clear();
  z_stream z{};
  if (inflateInit_(&z, ZlibVersion, sizeof(z_stream)) != Z_OK) {
    errorText = MessageOf(z);
    return false;
  }
  TInflateGuard ended(&z);
  // zlib's input pointer is not const in its interface but is only read.
  z.next_in = const_cast<Bytef*>(input);
  z.avail_in = static_cast<uInt>(inputSize);
  uint8_t step[WholeBufferStep];
  for (;;) {
    z.next_out = step;
    z.avail_out = WholeBufferStep;
    const int result = inflate(&z, Z_NO_FLUSH);
    if (result != Z_OK && result != Z_STREAM_END) {
      errorText = MessageOf(z);
      return false;
    }
    const size_t produced = WholeBufferStep - z.avail_out;
    if (output.size() + produced > outputLimit) {
      errorText.clear();
      return false;
    }
    output.insert(output.end(), step, step + produced);
    if (result == Z_STREAM_END) break;
    // Input used up without the stream's end: a truncated stream.
    if (produced == 0 && z.avail_in == 0) {
      errorText = MessageOf(z);
      return false;
    }
  }
  return true;
}

bool DeflateWholeBuffer(const uint8_t* input, size_t inputSize, int level, std::vector<uint8_t>& output,
                        std::string& errorText) {
  output.clear();
  z_stream z{};
  if (deflateInit_(&z, level, ZlibVersion, sizeof(z_stream)) != Z_OK) {
    errorText = MessageOf(z);
    return false;
  }
  TDeflateGuard ended(&z);
  bool ok = true;
  if (inputSize > 0) {
    z.next_in = const_cast<Bytef*>(input);
    z.avail_in = static_cast<uInt>(inputSize);
    uint8_t step[WholeBufferStep];
    for (;;) {
      z.next_out = step;
      z.avail_out = WholeBufferStep;
      const int result = deflate(&z, Z_FINISH);
      if (result != Z_OK && result != Z_STREAM_END) {
        errorText = MessageOf(z);
        ok = false;
        break;
      }
      output.insert(output.end(), step, step + (WholeBufferStep - z.avail_out));
      if (result == Z_STREAM_END) break;
    }
  }
  return ok;
}
