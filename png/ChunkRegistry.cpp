#include "png/ChunkRegistry.h"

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

// Each slot points to a heap cell holding one class reference.
TPNGPointerList* Registry = nullptr;

const TChunkClass& ClassAt(uint32_t index) { return *static_cast<TChunkClass*>(Registry->ItemAt(index)); }

}  // namespace

void RegisterChunkClass(TChunkClass chunkClass) {
  if (!Registry) Registry = new TPNGPointerList(nullptr);
  auto cell = std::make_unique<TChunkClass>(chunkClass);
  Registry->AppendItem(cell.get());
  cell.release();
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
  if (!Registry) return;
  for (uint32_t i = 0; i < Registry->SlotCount(); ++i) delete static_cast<TChunkClass*>(Registry->ItemAt(i));
  delete Registry;
  Registry = nullptr;
}

const TPNGPointerList* ChunkClassRegistry() { return Registry; }
