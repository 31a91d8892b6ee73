#pragma once
// Building resources in the layouts the resource functions read: the
// resource file stream, the version block and the icon group. Used by the
// build-time generator and by tests that need resources of other shapes.

#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/resources/Icons.h"
#include "platform/resources/ResourceFile.h"
#include "platform/resources/VersionInfo.h"

namespace ostrane_resgen {

using TBytes = std::vector<uint8_t>;

// UTF-8 to UTF-16 little-endian, with the terminator.
TBytes Utf16Z(const std::string& text);

// The resource file stream, starting with its empty entry.
class TResourceFileWriter {
 public:
  TResourceFileWriter();
  void Add(const TResourceId& type, const TResourceId& name, uint16_t language, std::span<const uint8_t> data);
  const TBytes& Bytes() const { return FBytes; }

 private:
  TBytes FBytes;
};

struct TVersionResource {
  VS_FIXEDFILEINFO Fixed;
  std::string StringTable = "040904E4";
  std::vector<std::pair<std::string, std::string>> Strings;
  uint16_t Language = 0x0409;
  uint16_t CodePage = 0x04E4;
};

// "a.b.c.d" as the fixed part's two 32-bit halves.
std::pair<DWORD, DWORD> VersionWords(const std::string& version);

// VS_VERSIONINFO: the fixed part, the string table and the translation.
TBytes BuildVersionBlock(const TVersionResource& resource);

struct TIconFrame {
  int Width = 0;
  int Height = 0;
  int BitCount = 32;
  TBytes Data;  // a DIB icon image or a PNG stream
};

// The group directory naming frames with ids firstId, firstId + 1, ...
TBytes BuildIconGroup(const std::vector<TIconFrame>& frames, uint16_t firstId);
// A 32-bit DIB icon image with its (all visible) mask.
TBytes BuildDibIconImage(const TIconImage& image);

}  // namespace ostrane_resgen
