#include "platform/resources/Icons.h"

#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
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

class TIconTable {
 public:
  static TIconTable& Instance() {
    static TIconTable table;
    return table;
  }
  HICON Add(TIconImage image) {
    std::lock_guard lock(FMutex);
    const uint32_t value = ++FLastValue;
    FIcons[value] = std::make_unique<TIconImage>(std::move(image));
    return HICON(value);
  }
  bool Remove(HICON icon) {
    std::lock_guard lock(FMutex);
    return FIcons.erase(icon.Value) != 0;
  }
  const TIconImage* Find(HICON icon) {
    std::lock_guard lock(FMutex);
    auto it = FIcons.find(icon.Value);
    return it == FIcons.end() ? nullptr : it->second.get();
  }
  int Count() {
    std::lock_guard lock(FMutex);
    return static_cast<int>(FIcons.size());
  }

 private:
  std::mutex FMutex;
  std::map<uint32_t, std::unique_ptr<TIconImage>> FIcons;
  uint32_t FLastValue = 0;
};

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

HICON CreateIconFromImage(TIconImage image) { return TIconTable::Instance().Add(std::move(image)); }

BOOL DestroyIcon(HICON icon) { return TIconTable::Instance().Remove(icon) ? TRUE : FALSE; }

const TIconImage* GetIconImage(HICON icon) { return TIconTable::Instance().Find(icon); }

int IconLiveCount() { return TIconTable::Instance().Count(); }

std::vector<uint8_t> IconFileBytes(HICON icon) {
  const TIconImage* image = GetIconImage(icon);
  if (!image) return {};
  const auto w = static_cast<uint32_t>(image->Width), h = static_cast<uint32_t>(image->Height);
  const uint64_t row = uint64_t{w} * 4, maskBytes = DibRowBytes(w, 1) * h;
  const uint32_t imageBytes = static_cast<uint32_t>(40 + row * h + maskBytes);
  std::vector<uint8_t> out;
  auto put = [&out](uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
  };
  put(0, 2), put(1, 2), put(1, 2);  // icon directory with one entry
  put(w >= 256 ? 0 : w, 1), put(h >= 256 ? 0 : h, 1), put(0, 1), put(0, 1);
  put(1, 2), put(32, 2), put(imageBytes, 4), put(22, 4);
  put(40, 4), put(w, 4), put(2 * h, 4), put(1, 2), put(32, 2);
  for (int i = 0; i < 6; ++i) put(0, 4);
  for (uint32_t y = h; y-- > 0;)
    out.insert(out.end(), image->Bgra.begin() + y * row, image->Bgra.begin() + (y + 1) * row);
  out.resize(out.size() + maskBytes, 0);
  return out;
}
