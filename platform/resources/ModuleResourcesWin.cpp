// The running executable on Windows: its resources are in its own resource
// section, where the system's functions find them.

#include "platform/resources/ResourceFile.h"

#include "platform/resources/SystemResources.h"

HINSTANCE HInstance() {
  static const TResourceModule module{std::span<const uint8_t>()};
  return &module;
}

std::string ExecutableFileName() { return ostrane::win32::ExecutablePath(); }
