#pragma once
// Bounds-checked little-endian reading of untrusted resource bytes. Every
// read returns none when it would leave the span.

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "platform/resources/ResourceFile.h"

namespace ostrane_resources {

constexpr uint64_t AlignUp4(uint64_t value) { return (value + 3) & ~uint64_t{3}; }

// A run of UTF-16 code units inside a span (not owning), unaligned.
struct TUtf16View {
  std::span<const uint8_t> Bytes;  // 2 bytes per unit, little-endian
  size_t Size() const { return Bytes.size() / 2; }
  uint16_t operator[](size_t i) const { return static_cast<uint16_t>(Bytes[2 * i] | (Bytes[2 * i + 1] << 8)); }
};

struct TUtf16String {
  TUtf16View Units;  // without the terminator
  uint64_t End;      // offset just past the terminator
};

class TByteReader {
 public:
  explicit TByteReader(std::span<const uint8_t> bytes) : FBytes(bytes) {}
  std::span<const uint8_t> Bytes() const { return FBytes; }
  uint64_t Size() const { return FBytes.size(); }

  bool Has(uint64_t offset, uint64_t count) const { return offset <= FBytes.size() && count <= FBytes.size() - offset; }
  std::optional<uint8_t> U8(uint64_t offset) const {
    if (!Has(offset, 1)) return std::nullopt;
    return FBytes[offset];
  }
  std::optional<uint16_t> U16(uint64_t offset) const {
    if (!Has(offset, 2)) return std::nullopt;
    return static_cast<uint16_t>(FBytes[offset] | (FBytes[offset + 1] << 8));
  }
  std::optional<uint32_t> U32(uint64_t offset) const {
    if (!Has(offset, 4)) return std::nullopt;
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i) value = (value << 8) | FBytes[offset + i];
    return value;
  }
  std::optional<TByteReader> Sub(uint64_t offset, uint64_t count) const {
    if (!Has(offset, count)) return std::nullopt;
    return TByteReader(FBytes.subspan(offset, count));
  }
  // A zero-terminated UTF-16 string starting at offset.
  std::optional<TUtf16String> Utf16String(uint64_t offset) const {
    for (uint64_t pos = offset; Has(pos, 2); pos += 2) {
      if (FBytes[pos] == 0 && FBytes[pos + 1] == 0)
        return TUtf16String{TUtf16View{FBytes.subspan(offset, pos - offset)}, pos + 2};
    }
    return std::nullopt;
  }

 private:
  std::span<const uint8_t> FBytes;
};

// UTF-16 to UTF-8; unpaired surrogates become U+FFFD.
std::string Utf16ToUtf8(const TUtf16View& units);

// Letter case of ASCII ignored, other characters compared as they are.
bool SameTextIgnoringAsciiCase(const std::string& a, const std::string& b);

// A type or name as found in the bytes.
struct TResourceIdView {
  uint16_t Ordinal = 0;
  TUtf16View Name;
  bool Matches(const TResourceId& id) const {
    if (id.Name.empty()) return Name.Size() == 0 && Ordinal == id.Ordinal;
    return Name.Size() != 0 && SameTextIgnoringAsciiCase(Utf16ToUtf8(Name), id.Name);
  }
};

}  // namespace ostrane_resources
