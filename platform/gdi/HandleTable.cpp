#include "platform/gdi/GdiObjects.h"

namespace Gdi {

namespace {
constexpr uint32_t IndexBits = 20;
constexpr uint32_t IndexMask = (1u << IndexBits) - 1;
constexpr uint32_t GenerationMask = (1u << (32 - IndexBits)) - 1;
constexpr size_t MaxSlots = IndexMask;  // index + 1 must fit the index bits
}  // namespace

THandleTable::THandleTable() { CreateStockObjects(*this); }

uint32_t THandleTable::Add(std::unique_ptr<TGdiObject> object) {
  if (!object) return 0;
  std::lock_guard lock(FLock);
  uint32_t index;
  if (!FFree.empty()) {
    index = FFree.back();
    FFree.pop_back();
  } else {
    if (FSlots.size() >= MaxSlots) return 0;
    index = static_cast<uint32_t>(FSlots.size());
    FSlots.emplace_back();
  }
  TSlot& slot = FSlots[index];
  if (!object->Stock) ++FLiveCount;
  slot.Object = std::move(object);
  return (slot.Generation << IndexBits) | (index + 1);
}

TGdiObject* THandleTable::Find(uint32_t value) const {
  std::lock_guard lock(FLock);
  uint32_t index = (value & IndexMask);
  if (index == 0 || index > FSlots.size()) return nullptr;
  const TSlot& slot = FSlots[index - 1];
  if (slot.Generation != (value >> IndexBits) || !slot.Object) return nullptr;
  return slot.Object.get();
}

bool THandleTable::Remove(uint32_t value) {
  std::unique_ptr<TGdiObject> object;
  {
    std::lock_guard lock(FLock);
    uint32_t index = (value & IndexMask);
    if (index == 0 || index > FSlots.size()) return false;
    TSlot& slot = FSlots[index - 1];
    if (slot.Generation != (value >> IndexBits) || !slot.Object) return false;
    object = std::move(slot.Object);
    if (!object->Stock) --FLiveCount;
    slot.Generation = (slot.Generation % GenerationMask) + 1;  // 1 .. GenerationMask, never 0
    FFree.push_back(index - 1);
  }
  // Destroyed outside the lock: an object may release others.
  return true;
}

THandleTable& Handles() {
  // Never destroyed: objects released by other static objects at exit still
  // find their table.
  static THandleTable* table = new THandleTable;
  return *table;
}

}  // namespace Gdi

TGdiKind GetObjectKind(HGDIOBJ object) {
  const Gdi::TGdiObject* found = Gdi::Handles().Find(object.Value);
  return found ? found->Kind : TGdiKind::None;
}

int GdiLiveObjectCount() { return Gdi::Handles().LiveCount(); }
