#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include "platform/clipboard/win32/Win32Clipboard.h"

#include <windows.h>

#include <cstring>

#include "platform/base/WideText.h"

namespace ostrane::win32 {

namespace {

HWND& OwnerSlot() {
  static HWND owner = nullptr;
  return owner;
}

// A message-only window: the clipboard keeps data only for an owner.
HWND Owner() {
  HWND& owner = OwnerSlot();
  if (!owner)
    owner = CreateWindowExW(0, L"STATIC", L"Ostrane clipboard", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                            GetModuleHandleW(nullptr), nullptr);
  return owner;
}

// Opened for one call and closed on every path.
class TOpenClipboard {
 public:
  explicit TOpenClipboard(HWND owner) {
    // Another program may hold it for a moment: half a second at most.
    for (int attempt = 0; attempt < 25 && !FOpen; ++attempt) {
      FOpen = OpenClipboard(owner) != FALSE;
      if (!FOpen) Sleep(20);
    }
  }
  ~TOpenClipboard() {
    if (FOpen) CloseClipboard();
  }
  TOpenClipboard(const TOpenClipboard&) = delete;
  TOpenClipboard& operator=(const TOpenClipboard&) = delete;
  explicit operator bool() const { return FOpen; }

 private:
  bool FOpen = false;
};

bool Place(const TClipData& item) {
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, item.Bytes.empty() ? 1 : item.Bytes.size());
  if (!memory) return false;
  void* target = GlobalLock(memory);
  if (!target) {
    GlobalFree(memory);
    return false;
  }
  if (!item.Bytes.empty()) std::memcpy(target, item.Bytes.data(), item.Bytes.size());
  GlobalUnlock(memory);
  // The system owns the memory once it is placed.
  if (SetClipboardData(item.Format, memory)) return true;
  GlobalFree(memory);
  return false;
}

}  // namespace

unsigned DibFormat() { return CF_DIB; }
unsigned UnicodeTextFormat() { return CF_UNICODETEXT; }
unsigned RegisteredFormat(const std::string& name) { return RegisterClipboardFormatW(WideText(name).c_str()); }

bool PutOnClipboard(const std::vector<TClipData>& items) {
  TOpenClipboard clipboard(Owner());
  if (!clipboard || !EmptyClipboard()) return false;
  for (const TClipData& item : items)
    if (!Place(item)) return false;
  return true;
}

bool ClipboardHas(unsigned format) { return IsClipboardFormatAvailable(format) != FALSE; }

std::optional<std::vector<uint8_t>> ClipboardData(unsigned format) {
  TOpenClipboard clipboard(Owner());
  if (!clipboard) return std::nullopt;
  HANDLE data = GetClipboardData(format);
  if (!data) return std::nullopt;
  const void* source = GlobalLock(data);
  if (!source) return std::nullopt;
  const auto* bytes = static_cast<const uint8_t*>(source);
  std::vector<uint8_t> copy(bytes, bytes + GlobalSize(data));
  GlobalUnlock(data);
  return copy;
}

void DestroyClipboardWindow() {
  HWND& owner = OwnerSlot();
  if (owner) DestroyWindow(owner);
  owner = nullptr;
}

}  // namespace ostrane::win32
