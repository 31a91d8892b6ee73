// The resource readers on arbitrary bytes, taken both as an ELF image and
// as a resource section: nothing may be read outside the buffers.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/resources/ElfSections.h"
#include "platform/resources/Icons.h"
#include "platform/resources/VersionInfo.h"
#include "png/PngCodec.h"
#include "png/PngIconImage.h"

namespace {

void ReadResources(std::span<const uint8_t> resources) {
  const TResourceModule module(resources);
  for (int size : {16, 64}) DestroyIcon(HICON(LoadImageA(&module, "MAINICON", IMAGE_ICON, size, size, 0)));
  std::vector<uint8_t> buffer(GetVersionInfoSizeFromResources(resources));
  if (buffer.empty() || !GetVersionInfoFromResources(resources, buffer.size(), buffer.data())) return;
  void* value = nullptr;
  UINT length = 0;
  for (const char* path : {"\\", "\\VarFileInfo\\Translation", "StringFileInfo\\040904E4\\ProductName",
                           "StringFileInfo\\040904E4\\FileVersion"})
    VerQueryValueA(buffer.data(), path, &value, &length);
}

}  // namespace

// Icon images may be PNG streams.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  PngCodecStartup();
  RegisterPngIconReader(ReadPngIconImage);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<uint8_t> bytes(data, data + size);
  if (auto section = ReadElfSectionFromBytes(bytes, ResourceSectionName)) ReadResources(*section);
  ReadResources(bytes);
  return 0;
}
