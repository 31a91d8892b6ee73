#pragma once
// The Windows clipboard's calls for the platform clipboard: formats are
// numbers, data are bytes; only Win32Clipboard.cpp sees windows.h. Opening
// the clipboard is retried for a short bounded time when another program
// holds it.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ostrane::win32 {

struct TClipData {
  unsigned Format = 0;
  std::vector<uint8_t> Bytes;
};

unsigned DibFormat();
unsigned UnicodeTextFormat();
// The number of a format by name, registered with the system if new.
unsigned RegisteredFormat(const std::string& name);

// Replaces the clipboard's contents by the items (none: empties it); false
// when the clipboard cannot be opened or the data not placed.
bool PutOnClipboard(const std::vector<TClipData>& items);
bool ClipboardHas(unsigned format);
// The data of the format; none when it is missing or the clipboard cannot
// be opened.
std::optional<std::vector<uint8_t>> ClipboardData(unsigned format);
// The window that owns what we put; made on first use.
void DestroyClipboardWindow();

}  // namespace ostrane::win32
