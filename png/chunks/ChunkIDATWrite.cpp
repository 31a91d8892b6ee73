// Image-data encoding. Placeholder until the encoder lands.

#include "platform/base/Exceptions.h"
#include "png/ZlibHelpers.h"
#include "png/chunks/ChunkIDAT.h"

bool TChunkIDAT::WriteChunk(TStream&) { throw Exception("not built yet"); }

void TChunkIDAT::EncodeSequentialRows(TStream&, TZlibStreamState&) { throw Exception("not built yet"); }

void TChunkIDAT::EncodeAdam7Passes(TStream&, TZlibStreamState&) { throw Exception("not built yet"); }

TChunkIDAT::TEncodeRowRoutine TChunkIDAT::PickRowEncoder(bool) const { return nullptr; }

uint8_t TChunkIDAT::ChooseRowFilter() { return 0; }

void TChunkIDAT::DeflateRowBytes(TZlibStreamState&, const uint8_t*, uint32_t) { throw Exception("not built yet"); }

void TChunkIDAT::FinishImageData(TZlibStreamState&) { throw Exception("not built yet"); }

void TChunkIDAT::EmitImageDataChunk(TStream&, const uint8_t*, uint32_t) { throw Exception("not built yet"); }
