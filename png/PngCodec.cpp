#include "png/PngCodec.h"

#include "platform/graphics/Picture.h"
#include "png/ChunkRegistry.h"
#include "png/Crc32.h"
#include "png/PngObject.h"
#include "png/WorkerPool.h"

void PngCodecStartup() {
  ReleaseChunkClasses();
  ClearCrc32TableFlag();
  RegisterStandardChunks();
  TPicture::RegisterFileFormat("PNG", "Portable Network Graphics", TGraphicClass::Of<TPNGObject>());
}

void PngCodecShutdown() {
  TPicture::UnregisterGraphicClass(TGraphicClass::Of<TPNGObject>());
  ReleaseChunkClasses();
  StopSaveWorkers();
}
