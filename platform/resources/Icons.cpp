#include "platform/resources/Icons.h"

#include <cstdlib>
#include <tuple>

#include "platform/resources/ByteReader.h"

using namespace ostrane_resources;

namespace {

// Largest icon image side; the group entry keeps 0 for 256.
constexpr int MaxIconSide = 256;
constexpr uint64_t GroupHeaderBytes = 6;
constexpr uint64_t GroupEntryBytes = 14;

struct TGroupEntry {
  int Width = 0;
  int Height = 0;
  int BitCount = 0;
  uint16_t Id = 0;
};

std::vector<TGroupEntry> ReadGroup(std::span<const uint8_t> data) {
  TByteReader group(data);
  std::vector<TGroupEntry> entries;
  auto reserved = group.U16(0);
  auto type = group.U16(2);
  auto count = group.U16(4);
  if (!reserved || *reserved != 0 || !type || *type != 1 || !count) return entries;
  for (uint64_t i = 0; i < *count; ++i) {
    const uint64_t at = GroupHeaderBytes + i * GroupEntryBytes;
    if (!group.Has(at, GroupEntryBytes)) break;
    TGroupEntry e;
    e.Width = *group.U8(at) ? *group.U8(at) : MaxIconSide;
    e.Height = *group.U8(at + 1) ? *group.U8(at + 1) : MaxIconSide;
    e.BitCount = *group.U16(at + 6);
    e.Id = *group.U16(at + 12);
    entries.push_back(e);
  }
  return entries;
}

// Exact size first, then the nearest larger, then the nearest smaller; the
// deeper colour wins among equal sizes.
const TGroupEntry* PickEntry(const std::vector<TGroupEntry>& entries, int cx, int cy) {
  const TGroupEntry* best = nullptr;
  auto rank = [&](const TGroupEntry& e) {
    const int distance = std::abs(e.Width - cx) + std::abs(e.Height - cy);
    const int smaller = (e.Width < cx || e.Height < cy) ? 1 : 0;
    return std::tuple(distance == 0 ? 0 : 1 + smaller, distance, -e.BitCount);
  };
  for (const TGroupEntry& e : entries)
    if (!best || rank(e) < rank(*best)) best = &e;
  return best;
}

}  // namespace

HANDLE LoadImageA(HINSTANCE instance, const char* name, UINT type, int cx, int cy, UINT) {
  if (!instance || !name || type != IMAGE_ICON) return 0;
  if (cx <= 0) cx = 32;
  if (cy <= 0) cy = 32;
  const auto resources = instance->Resources();
  auto entries = ReadGroup(FindResourceData(resources, TResourceId::Of(RT_GROUP_ICON), TResourceId::Of(name)));
  const TGroupEntry* entry = PickEntry(entries, cx, cy);
  if (!entry) return 0;
  auto image = DecodeIconImage(FindResourceData(resources, TResourceId::Of(RT_ICON), TResourceId::Of(entry->Id)));
  if (!image) return 0;
  return CreateIconFromImage(std::move(*image)).Value;
}
