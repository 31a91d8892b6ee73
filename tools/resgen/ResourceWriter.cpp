#include "tools/resgen/ResourceWriter.h"

#include <cstring>
#include <sstream>
#include <stdexcept>

namespace ostrane_resgen {
namespace {

void Put16(TBytes& out, uint32_t value) {
  out.push_back(value & 0xFF);
  out.push_back((value >> 8) & 0xFF);
}
void Put32(TBytes& out, uint32_t value) {
  Put16(out, value & 0xFFFF);
  Put16(out, value >> 16);
}
void Set16(TBytes& out, size_t at, uint32_t value) {
  out[at] = value & 0xFF;
  out[at + 1] = (value >> 8) & 0xFF;
}
void Pad4(TBytes& out) {
  while (out.size() % 4) out.push_back(0);
}
void Append(TBytes& out, std::span<const uint8_t> bytes) { out.insert(out.end(), bytes.begin(), bytes.end()); }

void PutId(TBytes& out, const TResourceId& id) {
  if (!id.Name.empty()) return Append(out, Utf16Z(id.Name));
  Put16(out, 0xFFFF);
  Put16(out, id.Ordinal);
}

// A node of the version block: length, value length, type, key, value and
// children, each part starting on a 32-bit boundary.
struct TVersionNode {
  std::string Key;
  uint16_t Type = 1;
  uint16_t ValueLength = 0;
  TBytes Value;
  std::vector<TVersionNode> Children;

  TBytes Serialize() const {
    TBytes out;
    Put16(out, 0);
    Put16(out, ValueLength);
    Put16(out, Type);
    Append(out, Utf16Z(Key));
    if (!Value.empty() || !Children.empty()) Pad4(out);
    Append(out, Value);
    for (const TVersionNode& child : Children) {
      Pad4(out);
      Append(out, child.Serialize());
    }
    if (out.size() > 0xFFFF) throw std::length_error("version node too long");
    Set16(out, 0, static_cast<uint32_t>(out.size()));
    return out;
  }
};

TVersionNode TextNode(const std::string& key, const std::string& value) {
  TVersionNode node{key, 1, 0, Utf16Z(value), {}};
  node.ValueLength = static_cast<uint16_t>(node.Value.size() / 2);
  return node;
}

}  // namespace

TBytes Utf16Z(const std::string& text) {
  TBytes out;
  for (size_t i = 0; i < text.size();) {
    const auto c = static_cast<uint8_t>(text[i]);
    uint32_t code = c;
    int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    if (extra) code = c & (0x3F >> extra);
    for (int k = 1; k <= extra && i + k < text.size(); ++k) code = (code << 6) | (text[i + k] & 0x3F);
    i += 1 + extra;
    if (code >= 0x10000) {
      code -= 0x10000;
      Put16(out, 0xD800 + (code >> 10));
      Put16(out, 0xDC00 + (code & 0x3FF));
    } else {
      Put16(out, code);
    }
  }
  Put16(out, 0);
  return out;
}

TResourceFileWriter::TResourceFileWriter() { Add(TResourceId::Of(0), TResourceId::Of(0), 0, {}); }

void TResourceFileWriter::Add(const TResourceId& type, const TResourceId& name, uint16_t language,
                              std::span<const uint8_t> data) {
  TBytes header;
  Put32(header, static_cast<uint32_t>(data.size()));
  Put32(header, 0);
  PutId(header, type);
  PutId(header, name);
  Pad4(header);
  Put32(header, 0);                          // data version
  Put16(header, data.empty() ? 0 : 0x1030);  // moveable, pure, discardable
  Put16(header, language);
  Put32(header, 0);  // version
  Put32(header, 0);  // characteristics
  const auto headerSize = static_cast<uint32_t>(header.size());
  std::memcpy(header.data() + 4, &headerSize, 4);
  Append(FBytes, header);
  Append(FBytes, data);
  Pad4(FBytes);
}

std::pair<DWORD, DWORD> VersionWords(const std::string& version) {
  DWORD parts[4] = {0, 0, 0, 0};
  std::istringstream in(version);
  std::string part;
  for (int i = 0; i < 4 && std::getline(in, part, '.'); ++i) parts[i] = static_cast<DWORD>(std::stoul(part)) & 0xFFFF;
  return {(parts[0] << 16) | parts[1], (parts[2] << 16) | parts[3]};
}

TBytes BuildVersionBlock(const TVersionResource& resource) {
  TVersionNode table{resource.StringTable, 1, 0, {}, {}};
  for (const auto& [key, value] : resource.Strings) table.Children.push_back(TextNode(key, value));
  TVersionNode strings{"StringFileInfo", 1, 0, {}, {table}};

  TBytes translation;
  Put16(translation, resource.Language);
  Put16(translation, resource.CodePage);
  TVersionNode var{"Translation", 0, 4, translation, {}};
  TVersionNode vars{"VarFileInfo", 1, 0, {}, {var}};

  TBytes fixed(sizeof(VS_FIXEDFILEINFO));
  std::memcpy(fixed.data(), &resource.Fixed, fixed.size());
  TVersionNode root{"VS_VERSION_INFO", 0, static_cast<uint16_t>(fixed.size()), fixed, {strings, vars}};
  return root.Serialize();
}

TBytes BuildIconGroup(const std::vector<TIconFrame>& frames, uint16_t firstId) {
  TBytes out;
  Put16(out, 0);
  Put16(out, 1);
  Put16(out, static_cast<uint32_t>(frames.size()));
  for (size_t i = 0; i < frames.size(); ++i) {
    const TIconFrame& f = frames[i];
    out.push_back(static_cast<uint8_t>(f.Width >= 256 ? 0 : f.Width));
    out.push_back(static_cast<uint8_t>(f.Height >= 256 ? 0 : f.Height));
    out.push_back(0);  // colour count: none below 8 bits
    out.push_back(0);
    Put16(out, 1);  // planes
    Put16(out, static_cast<uint32_t>(f.BitCount));
    Put32(out, static_cast<uint32_t>(f.Data.size()));
    Put16(out, static_cast<uint32_t>(firstId + i));
  }
  return out;
}

TBytes BuildDibIconImage(const TIconImage& image) {
  TBytes out;
  Put32(out, 40);
  Put32(out, static_cast<uint32_t>(image.Width));
  Put32(out, static_cast<uint32_t>(image.Height * 2));
  Put16(out, 1);
  Put16(out, 32);
  for (int i = 0; i < 6; ++i) Put32(out, 0);
  const size_t row = static_cast<size_t>(image.Width) * 4;
  for (int y = image.Height - 1; y >= 0; --y) Append(out, std::span<const uint8_t>(image.Bgra.data() + y * row, row));
  out.resize(out.size() + DibRowBytes(image.Width, 1) * image.Height, 0);
  return out;
}

}  // namespace ostrane_resgen
