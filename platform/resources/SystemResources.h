#pragma once
// The system's own resource functions on Windows (version.dll and user32),
// over the running executable's resources as windres linked them. Only
// standard types here: SystemResources.cpp alone sees windows.h, the
// platform's own names of the same functions live in the other files.

#include <cstdint>
#include <string>
#include <vector>

namespace ostrane::win32 {

uint32_t FileVersionInfoSize(const char* fileName);
bool FileVersionInfo(const char* fileName, uint32_t length, void* data);
bool QueryVersionValue(void* block, const char* subBlock, void** value, unsigned* length);

// The running executable's icon group of that name at the size the system
// picks for cx x cy: top-down blue, green, red, alpha rows.
struct TIconPixels {
  int Width = 0, Height = 0;
  std::vector<uint8_t> Bgra;
};
bool LoadExecutableIcon(const char* name, int cx, int cy, TIconPixels& pixels);

// The running executable's path, UTF-8.
std::string ExecutablePath();

}  // namespace ostrane::win32
