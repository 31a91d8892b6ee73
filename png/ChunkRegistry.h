#pragma once
// The process-wide map from chunk types to chunk classes, filled at codec
// start-up and only read afterwards.

#include <memory>

#include "png/PngList.h"
#include "png/chunks/Chunk.h"

// Creates the registry on first use and appends the class.
void RegisterChunkClass(TChunkClass chunkClass);
// IEND, IHDR, IDAT, PLTE, gAMA, tRNS, pHYs, tIME, tEXt, zTXt, in this order.
void RegisterStandardChunks();
// A chunk of the first registered class whose ClassChunkType is the type
// (a plain TChunk when none is), with the type stored into it.
std::unique_ptr<TChunk> NewChunkForType(TPNGObject* owner, const TChunkName& chunkType);
// A chunk of exactly the class cls (a plain TChunk for an unregistered
// class), owned by owner; used to copy chunk lists.
std::unique_ptr<TChunk> NewChunkOfClass(TPNGObject* owner, const TClassInfo& cls);
void ReleaseChunkClasses();
// None before the first registration and after the release.
const TPNGPointerList* ChunkClassRegistry();
