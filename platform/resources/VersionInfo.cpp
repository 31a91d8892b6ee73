#include "platform/resources/VersionInfo.h"

#include <atomic>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/resources/ByteReader.h"
#include "platform/resources/ElfSections.h"
#include "platform/resources/ResourceFile.h"

using namespace ostrane_resources;

namespace {

// Marks a buffer filled by GetFileVersionInfoA; the UTF-8 copies of the
// strings are made in the area behind it.
constexpr char TextAreaSignature[4] = {'O', 'X', 'A', '8'};
constexpr int TextKind = 1;
constexpr uint64_t NodeHeaderBytes = 6;

std::atomic<int> GFileReads{0};

// A UTF-16 text of n units needs at most 3n bytes of UTF-8; placing each
// value's copy at 3/2 of its offset keeps the copies apart.
uint64_t TextAreaBytes(uint64_t blockBytes) { return blockBytes * 3 / 2 + 8; }
uint64_t BufferBytes(uint64_t blockBytes) { return AlignUp4(blockBytes) + 4 + TextAreaBytes(blockBytes); }

// The version block of the resources: the resource's bytes up to its own
// length.
std::optional<std::vector<uint8_t>> VersionBlock(std::span<const uint8_t> resources) {
  auto data = FindResourceData(resources, TResourceId::Of(RT_VERSION), {}, true);
  TByteReader reader(data);
  auto length = reader.U16(0);
  if (!length || *length < NodeHeaderBytes || *length > data.size()) return std::nullopt;
  return std::vector<uint8_t>(data.begin(), data.begin() + *length);
}

std::optional<std::vector<uint8_t>> ReadVersionBlock(const char* fileName) {
  if (!fileName) return std::nullopt;
  ++GFileReads;
  auto section = ReadElfSection(fileName, ResourceSectionName);
  if (!section) return std::nullopt;
  return VersionBlock(*section);
}

BOOL CopyVersionBlock(const std::optional<std::vector<uint8_t>>& block, DWORD length, void* data) {
  if (!block || !data || length < BufferBytes(block->size())) return FALSE;
  auto* bytes = static_cast<uint8_t*>(data);
  std::memset(bytes, 0, BufferBytes(block->size()));
  std::memcpy(bytes, block->data(), block->size());
  std::memcpy(bytes + AlignUp4(block->size()), TextAreaSignature, sizeof TextAreaSignature);
  return TRUE;
}

// One node of the block: header, key, value and children.
struct TNode {
  uint64_t Offset = 0;
  uint64_t End = 0;
  uint16_t ValueLength = 0;
  uint16_t Type = 0;
  std::string Key;
  uint64_t ValueOffset = 0;
  uint64_t ChildrenOffset = 0;
};

std::optional<TNode> ReadNode(const TByteReader& block, uint64_t offset, uint64_t parentEnd) {
  auto length = block.U16(offset);
  auto valueLength = block.U16(offset + 2);
  auto type = block.U16(offset + 4);
  if (!length || !valueLength || !type || *length < NodeHeaderBytes || offset + *length > parentEnd)
    return std::nullopt;
  auto node = block.Sub(offset, *length);
  auto key = node->Utf16String(NodeHeaderBytes);
  if (!key) return std::nullopt;
  TNode result;
  result.Offset = offset;
  result.End = offset + *length;
  result.ValueLength = *valueLength;
  result.Type = *type;
  result.Key = Utf16ToUtf8(key->Units);
  result.ValueOffset = offset + AlignUp4(key->End);
  const uint64_t valueBytes = *type == TextKind ? uint64_t{*valueLength} * 2 : *valueLength;
  if (*type != TextKind && result.ValueOffset + valueBytes > result.End) return std::nullopt;
  result.ChildrenOffset = AlignUp4(result.ValueOffset + valueBytes);
  return result;
}

std::optional<TNode> FindChild(const TByteReader& block, const TNode& parent, const std::string& key) {
  for (uint64_t at = parent.ChildrenOffset; at + NodeHeaderBytes <= parent.End;) {
    auto child = ReadNode(block, at, parent.End);
    if (!child) return std::nullopt;
    if (SameTextIgnoringAsciiCase(child->Key, key)) return child;
    at = AlignUp4(child->End);
  }
  return std::nullopt;
}

std::vector<std::string> SplitPath(std::string_view path) {
  std::vector<std::string> keys;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('\\', start);
    if (end == std::string_view::npos) end = path.size();
    if (end > start) keys.emplace_back(path.substr(start, end - start));
    start = end + 1;
  }
  return keys;
}

// The text value as UTF-8 in the text area, at 3/2 of its offset.
char* CopyText(uint8_t* buffer, const TByteReader& block, const TNode& node, UINT* length) {
  const uint64_t room = node.ValueOffset < node.End ? (node.End - node.ValueOffset) / 2 : 0;
  const uint64_t units = std::min<uint64_t>(node.ValueLength, room);
  auto value = block.Sub(node.ValueOffset, units * 2);
  std::string text = value ? Utf16ToUtf8(TUtf16View{value->Bytes()}) : std::string();
  text = text.substr(0, std::strlen(text.c_str()));
  char* dest = reinterpret_cast<char*>(buffer + AlignUp4(block.Size()) + 4 + node.ValueOffset * 3 / 2);
  std::memcpy(dest, text.c_str(), text.size() + 1);
  *length = static_cast<UINT>(text.size() + 1);
  return dest;
}

}  // namespace

DWORD GetFileVersionInfoSizeA(const char* fileName, DWORD* handle) {
  if (handle) *handle = 0;
  auto block = ReadVersionBlock(fileName);
  return block ? static_cast<DWORD>(BufferBytes(block->size())) : 0;
}

BOOL GetFileVersionInfoA(const char* fileName, DWORD, DWORD length, void* data) {
  return CopyVersionBlock(ReadVersionBlock(fileName), length, data);
}

DWORD GetVersionInfoSizeFromResources(std::span<const uint8_t> resources) {
  auto block = VersionBlock(resources);
  return block ? static_cast<DWORD>(BufferBytes(block->size())) : 0;
}

BOOL GetVersionInfoFromResources(std::span<const uint8_t> resources, DWORD length, void* data) {
  return CopyVersionBlock(VersionBlock(resources), length, data);
}

BOOL VerQueryValueA(void* block, const char* subBlock, void** value, UINT* length) {
  if (!block || !subBlock || !value || !length) return FALSE;
  auto* bytes = static_cast<uint8_t*>(block);
  const uint16_t blockBytes = static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
  if (blockBytes < NodeHeaderBytes) return FALSE;
  if (std::memcmp(bytes + AlignUp4(blockBytes), TextAreaSignature, sizeof TextAreaSignature) != 0) return FALSE;
  TByteReader reader(std::span<const uint8_t>(bytes, blockBytes));
  auto node = ReadNode(reader, 0, blockBytes);
  for (const std::string& key : SplitPath(subBlock)) {
    if (!node) return FALSE;
    node = FindChild(reader, *node, key);
  }
  if (!node) return FALSE;
  if (node->Type == TextKind && node->Offset != 0) {
    *value = CopyText(bytes, reader, *node, length);
  } else {
    *value = bytes + node->ValueOffset;
    *length = node->ValueLength;
  }
  return TRUE;
}

int VersionInfoFileReads() { return GFileReads.load(); }
