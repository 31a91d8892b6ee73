#include "PngTestSupport.h"

#include <zlib.h>

#include "platform/base/Exceptions.h"
#include "png/PngCodec.h"
#include "png/chunks/Chunk.h"

namespace {

void PutBigEndian32(TBytes& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

// Registered once for every test program that links this file.
[[maybe_unused]] testing::Environment* const CodecEnvironment =
    testing::AddGlobalTestEnvironment(new TCodecEnvironment);

}  // namespace

void TCodecEnvironment::SetUp() { PngCodecStartup(); }
void TCodecEnvironment::TearDown() { PngCodecShutdown(); }

uint32_t ZlibCrc(const std::string& type, const TBytes& data) {
  uLong crc = crc32(0, reinterpret_cast<const Bytef*>(type.data()), 4);
  // zlib takes a null buffer as a request for the initial value.
  if (!data.empty()) crc = crc32(crc, data.data(), static_cast<uInt>(data.size()));
  return static_cast<uint32_t>(crc);
}

TPngBuilder::TPngBuilder() : FBytes{0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A} {}

TPngBuilder& TPngBuilder::Chunk(const std::string& type, const TBytes& data) {
  PutBigEndian32(FBytes, static_cast<uint32_t>(data.size()));
  FBytes.insert(FBytes.end(), type.begin(), type.begin() + 4);
  FBytes.insert(FBytes.end(), data.begin(), data.end());
  PutBigEndian32(FBytes, ZlibCrc(type, data));
  return *this;
}

TPngBuilder& TPngBuilder::BadCrcChunk(const std::string& type, const TBytes& data) {
  Chunk(type, data);
  FBytes.back() ^= 1;
  return *this;
}

TPngBuilder& TPngBuilder::Header(uint32_t width, uint32_t height, uint8_t bitDepth, uint8_t colorType,
                                 uint8_t interlace) {
  TBytes data;
  PutBigEndian32(data, width);
  PutBigEndian32(data, height);
  data.insert(data.end(), {bitDepth, colorType, 0, 0, interlace});
  return Chunk("IHDR", data);
}

TPngBuilder& TPngBuilder::ImageData(const TBytes& compressed) { return Chunk("IDAT", compressed); }

TPngBuilder& TPngBuilder::SplitImageData(const TBytes& compressed, const std::vector<size_t>& sizes) {
  size_t at = 0;
  for (size_t size : sizes) {
    const size_t n = std::min(size, compressed.size() - at);
    Chunk("IDAT", TBytes(compressed.begin() + at, compressed.begin() + at + n));
    at += n;
  }
  return Chunk("IDAT", TBytes(compressed.begin() + at, compressed.end()));
}

TPngBuilder& TPngBuilder::End() { return Chunk("IEND", {}); }

TPngBuilder& TPngBuilder::Raw(const TBytes& bytes) {
  FBytes.insert(FBytes.end(), bytes.begin(), bytes.end());
  return *this;
}

TBytes Compress(const TBytes& raw, int level) {
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  TBytes out(size);
  compress2(out.data(), &size, raw.data(), static_cast<uLong>(raw.size()), level);
  out.resize(size);
  return out;
}

TBytes Text(const std::string& text) { return TBytes(text.begin(), text.end()); }

TBytes UnfilteredRows(const std::vector<TBytes>& rows) {
  TBytes out;
  for (const TBytes& row : rows) {
    out.push_back(0);
    out.insert(out.end(), row.begin(), row.end());
  }
  return out;
}

void LoadBytes(TPNGObject& png, const TBytes& bytes) {
  TMemoryStream stream(bytes);
  png.ReadFromStream(stream);
}

TBytes SaveBytes(TPNGObject& png) {
  TMemoryStream stream;
  png.WriteToStream(stream);
  return stream.Bytes();
}

TBytes ReadFileBytes(const std::string& fileName) {
  TMemoryStream stream;
  stream.LoadFromFile(fileName);
  return stream.Bytes();
}

std::string ChunkTypes(const TPNGObject& png) {
  std::string out;
  for (uint32_t i = 0; i < png.Chunks().SlotCount(); ++i) {
    if (!out.empty()) out += ' ';
    out += std::string(ChunkNameText(png.Chunks().ChunkAt(i)->ChunkType()));
  }
  return out;
}

std::string LoadFailure(TPNGObject& png, const TBytes& bytes) {
  try {
    LoadBytes(png, bytes);
  } catch (const Exception& e) {
    return std::string(e.ClassName());
  }
  return "";
}
