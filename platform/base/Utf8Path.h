#pragma once
// File-system paths from and to the program's UTF-8 strings. A path made
// from a plain string reads it in the system's narrow encoding, which on
// Windows is the ANSI code page and loses every name outside it.

#include <filesystem>
#include <string>
#include <string_view>

inline std::filesystem::path PathFromUtf8(std::string_view text) {
  return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

inline std::string Utf8FromPath(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}
