#pragma once
// The version functions over an executable named by path: the version
// resource kept in its resource section, copied into a caller's buffer and
// looked up by sub-block path.
//
// Sub-block paths are backslash-separated keys from the root, the leading
// backslash optional: "\" gives the fixed part (VS_FIXEDFILEINFO),
// "\VarFileInfo\Translation" the language and code page pairs, and
// "\StringFileInfo\040904E4\ProductName" a string of that table. Keys match
// without regard to ASCII letter case. Strings are returned as
// zero-terminated UTF-8 text inside the buffer.

#include <cstdint>
#include <span>

#include "platform/gdi/Gdi.h"

struct VS_FIXEDFILEINFO {
  DWORD dwSignature = 0xFEEF04BD;
  DWORD dwStrucVersion = 0x00010000;
  DWORD dwFileVersionMS = 0;
  DWORD dwFileVersionLS = 0;
  DWORD dwProductVersionMS = 0;
  DWORD dwProductVersionLS = 0;
  DWORD dwFileFlagsMask = 0x3F;
  DWORD dwFileFlags = 0;
  DWORD dwFileOS = 0;
  DWORD dwFileType = 0;
  DWORD dwFileSubtype = 0;
  DWORD dwFileDateMS = 0;
  DWORD dwFileDateLS = 0;
};
static_assert(sizeof(VS_FIXEDFILEINFO) == 52);

inline constexpr DWORD VOS__WINDOWS32 = 4;
inline constexpr DWORD VFT_APP = 1;

// Bytes a buffer needs for the file's version information, 0 when the file
// has none (or cannot be read, or its resource is malformed). The handle is
// set to 0.
DWORD GetFileVersionInfoSizeA(const char* fileName, DWORD* handle);
// Fills data with the version information; FALSE (data untouched) when
// there is none or length is smaller than GetFileVersionInfoSizeA's size.
BOOL GetFileVersionInfoA(const char* fileName, DWORD handle, DWORD length, void* data);
// Non-zero when the sub-block exists in a buffer filled by
// GetFileVersionInfoA; *value then points into the buffer and *length holds
// its size (bytes, the terminator included for strings).
BOOL VerQueryValueA(void* block, const char* subBlock, void** value, UINT* length);

// The same over a module's resources held in memory (the bytes of its
// resource section).
DWORD GetVersionInfoSizeFromResources(std::span<const uint8_t> resources);
BOOL GetVersionInfoFromResources(std::span<const uint8_t> resources, DWORD length, void* data);

// How many times the functions above have read a file, for tests.
int VersionInfoFileReads();
