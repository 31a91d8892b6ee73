#include "PamFile.h"

#include "platform/base/Streams.h"

void WritePamFile(const std::string& fileName, int width, int height, const std::vector<uint8_t>& rgba) {
  const std::string header = "P7\nWIDTH " + std::to_string(width) + "\nHEIGHT " + std::to_string(height) +
                             "\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n";
  TFileStream file(fileName, fmCreate);
  file.WriteBuffer(header.data(), static_cast<int64_t>(header.size()));
  file.WriteBuffer(rgba.data(), static_cast<int64_t>(rgba.size()));
}
