#pragma once
// Small ELF images written by the tests: a header, the given sections and
// the section header table, in either class and byte order.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace resources_test {

using TBytes = std::vector<uint8_t>;

struct TElfLayoutCase {
  const char* Name;
  bool Is64;
  bool Msb;
};

struct TElfImage {
  TBytes Bytes;
  uint64_t TableOffset = 0;  // of the section header table
  uint64_t EntryBytes = 0;   // per section header
};

inline void PutN(TBytes& out, uint64_t at, uint64_t value, int bytes, bool msb) {
  if (out.size() < at + bytes) out.resize(at + bytes);
  for (int i = 0; i < bytes; ++i) out[at + (msb ? bytes - 1 - i : i)] = static_cast<uint8_t>(value >> (8 * i));
}

// Sections after the null one and ".shstrtab" (index 1).
inline TElfImage BuildElf(const TElfLayoutCase& layout, const std::vector<std::pair<std::string, TBytes>>& sections) {
  const bool w = layout.Is64, msb = layout.Msb;
  const uint64_t headerBytes = w ? 64 : 52, entryBytes = w ? 64 : 40;
  TBytes names(1, 0);
  std::vector<uint64_t> nameOffsets{0, 1};
  const std::string shstrtab = ".shstrtab";
  names.insert(names.end(), shstrtab.begin(), shstrtab.end());
  names.push_back(0);
  for (const auto& [name, data] : sections) {
    nameOffsets.push_back(names.size());
    names.insert(names.end(), name.begin(), name.end());
    names.push_back(0);
  }
  TBytes out(headerBytes, 0);
  const uint8_t ident[] = {0x7F, 'E', 'L', 'F', static_cast<uint8_t>(w ? 2 : 1), static_cast<uint8_t>(msb ? 2 : 1), 1};
  std::copy(std::begin(ident), std::end(ident), out.begin());
  std::vector<std::pair<uint64_t, uint64_t>> placed{{0, 0}, {out.size(), names.size()}};
  out.insert(out.end(), names.begin(), names.end());
  for (const auto& [name, data] : sections) {
    while (out.size() % 4) out.push_back(0);
    placed.emplace_back(out.size(), data.size());
    out.insert(out.end(), data.begin(), data.end());
  }
  while (out.size() % 8) out.push_back(0);
  const uint64_t table = out.size();
  const uint64_t count = placed.size();
  PutN(out, 16, 2, 2, msb);  // executable
  PutN(out, w ? 40 : 32, table, w ? 8 : 4, msb);
  PutN(out, w ? 52 : 40, headerBytes, 2, msb);
  PutN(out, w ? 58 : 46, entryBytes, 2, msb);
  PutN(out, w ? 60 : 48, count, 2, msb);
  PutN(out, w ? 62 : 50, 1, 2, msb);
  for (uint64_t i = 0; i < count; ++i) {
    const uint64_t at = table + i * entryBytes;
    out.resize(at + entryBytes, 0);
    if (i == 0) continue;
    PutN(out, at, nameOffsets[i], 4, msb);
    PutN(out, at + 4, i == 1 ? 3 : 1, 4, msb);  // string table, program data
    PutN(out, at + (w ? 24 : 16), placed[i].first, w ? 8 : 4, msb);
    PutN(out, at + (w ? 32 : 20), placed[i].second, w ? 8 : 4, msb);
  }
  return {out, table, entryBytes};
}

}  // namespace resources_test
