#pragma once
// The running test executable's path, and version lookups as the About box
// makes them.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/resources/VersionInfo.h"

namespace resources_test {

// One implementation per system (SelfPathLinux.cpp, SelfPathWin.cpp).
std::string SelfPath();

// The value under the sub-block, as the version-information object reads it.
inline std::optional<std::string> QueryString(const std::string& path, const std::string& subBlock) {
  DWORD handle = 1;
  const DWORD size = GetFileVersionInfoSizeA(path.c_str(), &handle);
  if (size == 0) return std::nullopt;
  std::vector<uint8_t> buffer(size);
  if (!GetFileVersionInfoA(path.c_str(), 0, size, buffer.data())) return std::nullopt;
  void* value = nullptr;
  UINT length = 0;
  if (!VerQueryValueA(buffer.data(), subBlock.c_str(), &value, &length)) return std::nullopt;
  return std::string(static_cast<const char*>(value));
}

}  // namespace resources_test
