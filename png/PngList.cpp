#include "png/PngList.h"

#include <cstdlib>
#include <cstring>

#include "platform/base/Exceptions.h"
#include "platform/base/Memory.h"
#include "png/chunks/Chunk.h"

TPNGPointerList::TPNGPointerList(TPNGObject* owner) : FPngObject(owner) {}

TPNGPointerList::~TPNGPointerList() { std::free(FItems); }

void TPNGPointerList::SetSlotCount(uint32_t n) {
  if (n == 0) {
    std::free(FItems);
    FItems = nullptr;
  } else {
    void* grown = std::realloc(FItems, CheckedSize({n, sizeof(void*)}));
    if (!grown) throw EOutOfMemory(RtlText::SOutOfMemory);
    FItems = static_cast<void**>(grown);
    // New slots hold none, so that a list trimmed late never frees garbage.
    if (n > FSlotCount) std::memset(FItems + FSlotCount, 0, (n - FSlotCount) * sizeof(void*));
  }
  FSlotCount = n;
}

void TPNGPointerList::AppendItem(void* item) {
  SetSlotCount(FSlotCount + 1);
  FItems[FSlotCount - 1] = item;
}

void* TPNGPointerList::ItemAt(uint32_t index) const { return index < FSlotCount ? FItems[index] : nullptr; }

void TPNGPointerList::SetItemAt(uint32_t index, void* item) {
  if (index < FSlotCount) FItems[index] = item;
}

void* TPNGPointerList::RemoveItem(void* item) {
  for (uint32_t i = FSlotCount; i-- > 0;) {
    if (FItems[i] != item) continue;
    std::memmove(FItems + i, FItems + i + 1, (FSlotCount - i - 1) * sizeof(void*));
    --FSlotCount;
    return item;
  }
  return nullptr;
}

TChunk* TPNGList::FirstOfClass(const TClassInfo& cls) const {
  for (uint32_t i = 0; i < FSlotCount; ++i)
    if (TChunk* chunk = ChunkAt(i); chunk && chunk->InheritsFrom(cls)) return chunk;
  return nullptr;
}
