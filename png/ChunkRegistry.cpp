#include "png/ChunkRegistry.h"

#include <vector>

#include "png/chunks/ChunkIDAT.h"
#include "png/chunks/ChunkIEND.h"
#include "png/chunks/ChunkIHDR.h"
#include "png/chunks/ChunkPLTE.h"
#include "png/chunks/ChunkgAMA.h"
#include "png/chunks/ChunkpHYs.h"
#include "png/chunks/ChunktEXt.h"
#include "png/chunks/ChunktIME.h"
#include "png/chunks/ChunktRNS.h"
#include "png/chunks/ChunkzTXt.h"

namespace {

// Each slot points to a heap cell holding one class reference; the list does
// not own what its slots point to, so the cells are owned beside it.
std::unique_ptr<TPNGPointerList> Registry;
std::vector<std::unique_ptr<TChunkClass>> Cells;

const TChunkClass& ClassAt(uint32_t index) { return *static_cast<TChunkClass*>(Registry->ItemAt(index)); }

}  // namespace

void RegisterChunkClass(TChunkClass chunkClass) {
  if (!Registry) Registry = std::make_unique<TPNGPointerList>(nullptr);
  Cells.reserve(Cells.size() + 1);
  Cells.push_back(std::make_unique<TChunkClass>(chunkClass));
  Registry->AppendItem(Cells.back().get());
}

void RegisterStandardChunks() {
  RegisterChunkClass(TChunkClass::Of<TChunkIEND>());
  RegisterChunkClass(TChunkClass::Of<TChunkIHDR>());
  RegisterChunkClass(TChunkClass::Of<TChunkIDAT>());
  RegisterChunkClass(TChunkClass::Of<TChunkPLTE>());
  RegisterChunkClass(TChunkClass::Of<TChunkgAMA>());
  RegisterChunkClass(TChunkClass::Of<TChunktRNS>());
  RegisterChunkClass(TChunkClass::Of<TChunkpHYs>());
  RegisterChunkClass(TChunkClass::Of<TChunktIME>());
  RegisterChunkClass(TChunkClass::Of<TChunktEXt>());
  RegisterChunkClass(TChunkClass::Of<TChunkzTXt>());
}

std::unique_ptr<TChunk> NewChunkForType(TPNGObject* owner, const TChunkName& chunkType) {
  const std::string_view name = ChunkNameText(chunkType);
  std::unique_ptr<TChunk> chunk;
  if (Registry) {
    for (uint32_t i = 0; i < Registry->SlotCount() && !chunk; ++i)
      if (TChunk::ClassChunkType(ClassAt(i).Info()) == name) chunk = ClassAt(i).Create(owner);
  }
  if (!chunk) chunk = std::make_unique<TChunk>(owner);
  chunk->SetChunkType(chunkType);
  return chunk;
}

std::unique_ptr<TChunk> NewChunkOfClass(TPNGObject* owner, const TClassInfo& cls) {
  if (Registry) {
    for (uint32_t i = 0; i < Registry->SlotCount(); ++i)
      if (&ClassAt(i).Info() == &cls) return ClassAt(i).Create(owner);
  }
  return std::make_unique<TChunk>(owner);
}

void ReleaseChunkClasses() {
  Cells.clear();
  Registry.reset();
}

const TPNGPointerList* ChunkClassRegistry() { return Registry.get(); }
