#include "platform/resources/ResourceFile.h"

#include <optional>

#include "platform/resources/ByteReader.h"

namespace ostrane_resources {
namespace {

struct TEntry {
  TResourceIdView Type;
  TResourceIdView Name;
  std::span<const uint8_t> Data;
};

// One ordinal or zero-terminated UTF-16 string at pos inside the header.
std::optional<TResourceIdView> ReadId(const TByteReader& header, uint64_t& pos) {
  auto first = header.U16(pos);
  if (!first) return std::nullopt;
  if (*first == 0xFFFF) {
    auto ordinal = header.U16(pos + 2);
    if (!ordinal) return std::nullopt;
    pos += 4;
    return TResourceIdView{*ordinal, {}};
  }
  auto text = header.Utf16String(pos);
  if (!text) return std::nullopt;
  pos = text->End;
  return TResourceIdView{0, text->Units};
}

// The entry at offset, and in next where the following one begins.
std::optional<TEntry> ReadEntry(const TByteReader& file, uint64_t offset, uint64_t& next) {
  auto dataSize = file.U32(offset);
  auto headerSize = file.U32(offset + 4);
  if (!dataSize || !headerSize || *headerSize < 24) return std::nullopt;
  auto header = file.Sub(offset, *headerSize);
  auto data = file.Sub(offset + *headerSize, *dataSize);
  if (!header || !data) return std::nullopt;
  uint64_t pos = 8;
  auto type = ReadId(*header, pos);
  if (!type) return std::nullopt;
  auto name = ReadId(*header, pos);
  if (!name) return std::nullopt;
  // Data version, flags, language, version and characteristics follow the
  // names at a 32-bit boundary.
  if (AlignUp4(pos) + 16 > *headerSize) return std::nullopt;
  next = AlignUp4(offset + *headerSize + *dataSize);
  return TEntry{*type, *name, data->Bytes()};
}

}  // namespace
}  // namespace ostrane_resources

using namespace ostrane_resources;

std::span<const uint8_t> FindResourceData(std::span<const uint8_t> resources, const TResourceId& type,
                                          const TResourceId& name, bool anyName) {
  TByteReader file(resources);
  uint64_t offset = 0;
  while (offset + 8 <= resources.size()) {
    uint64_t next = 0;
    auto entry = ReadEntry(file, offset, next);
    if (!entry) return {};
    if (entry->Type.Matches(type) && (anyName || entry->Name.Matches(name))) return entry->Data;
    offset = next;
  }
  return {};
}

