#pragma once
// Reading one named section out of an ELF file on disk. The file is
// untrusted: every offset and size in it is checked against the file before
// it is used, and anything malformed reads as "no such section".

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The largest section read, far above any resource block of ours.
inline constexpr uint64_t MaxElfSectionBytes = uint64_t{64} << 20;

// The contents of the section of that name, none when the file cannot be
// read, is no ELF file, has no such section or is malformed.
std::optional<std::vector<uint8_t>> ReadElfSection(const std::string& path, std::string_view sectionName);

// The same over the bytes of an ELF image held in memory.
std::optional<std::vector<uint8_t>> ReadElfSectionFromBytes(const std::vector<uint8_t>& image,
                                                            std::string_view sectionName);
