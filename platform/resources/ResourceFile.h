#pragma once
// Resources of a module in the 32-bit resource file layout: a sequence of
// entries, each a header (data size, header size, type, name, data version,
// memory flags, language, version, characteristics) followed by its data,
// both padded to 32 bits. Types and names are 16-bit ordinals or UTF-16
// strings; string names compare without regard to ASCII letter case.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

// Resource types.
inline constexpr uint16_t RT_ICON = 3;
inline constexpr uint16_t RT_GROUP_ICON = 14;
inline constexpr uint16_t RT_VERSION = 16;

// The ELF section the executable keeps its resources in.
inline constexpr const char* ResourceSectionName = ".rsrc";

// A resource type or name: an ordinal, or a string when Name is not empty.
struct TResourceId {
  uint16_t Ordinal = 0;
  std::string Name;
  static TResourceId Of(uint16_t ordinal) { return TResourceId{ordinal, {}}; }
  static TResourceId Of(std::string name) { return TResourceId{0, std::move(name)}; }
};

// The data of the first resource of the type, and of the name unless
// anyName is set; empty when there is none or the bytes are malformed.
std::span<const uint8_t> FindResourceData(std::span<const uint8_t> resources, const TResourceId& type,
                                          const TResourceId& name, bool anyName = false);

// A module's resources: the running executable's, or bytes given.
class TResourceModule {
 public:
  explicit TResourceModule(std::span<const uint8_t> resources) : FResources(resources) {}
  std::span<const uint8_t> Resources() const { return FResources; }

 private:
  std::span<const uint8_t> FResources;
};

// A module instance as the resource functions take it; none has no resources.
using HINSTANCE = const TResourceModule*;

// The running executable, whose resources are linked into it.
HINSTANCE HInstance();
// The running executable's file, as a path; empty when the system does not say.
std::string ExecutableFileName();
