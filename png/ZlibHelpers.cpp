#include "png/ZlibHelpers.h"

#include <cstring>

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

}  // namespace

const char* ZlibErrorText(int result) {
  if (result < -6 || result > 2) return "";
  return ZlibErrorTexts[result + 6];
}

TZlibStreamState::~TZlibStreamState() {
  if (Kind == TKind::Inflate) inflateEnd(&ZStream);
  if (Kind == TKind::Deflate) deflateEnd(&ZStream);
}

void InitInflateState(TStream& stream, TZlibStreamState& state) {
  state.ZStream = z_stream{};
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
      inflateEnd(&z);
      return false;
    }
    const size_t produced = WholeBufferStep - z.avail_out;
    if (output.size() + produced > outputLimit) {
      errorText.clear();
      inflateEnd(&z);
      return false;
    }
    output.insert(output.end(), step, step + produced);
    if (result == Z_STREAM_END) break;
    // Input used up without the stream's end: a truncated stream.
    if (produced == 0 && z.avail_in == 0) {
      errorText = MessageOf(z);
      inflateEnd(&z);
      return false;
    }
  }
  inflateEnd(&z);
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
  deflateEnd(&z);
  return ok;
}
