#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include "platform/resources/SystemResources.h"

#include "platform/base/WideText.h"

#include <windows.h>

#include <algorithm>
#include <memory>
#include <type_traits>

namespace ostrane::win32 {

namespace {

template <class T, auto Release>
using TOwned = std::unique_ptr<std::remove_pointer_t<T>, std::integral_constant<decltype(Release), Release>>;
using TIconOwner = TOwned<HICON, &DestroyIcon>;
using TBitmapOwner = TOwned<HGDIOBJ, &DeleteObject>;

// Top-down 32-bit rows of a bitmap.
std::vector<uint8_t> Rows(HBITMAP bitmap, int width, int height) {
  std::vector<uint8_t> rows(static_cast<size_t>(width) * height * 4);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  HDC screen = GetDC(nullptr);
  const int got = GetDIBits(screen, bitmap, 0, height, rows.data(), &info, DIB_RGB_COLORS);
  ReleaseDC(nullptr, screen);
  if (got != height) rows.clear();
  return rows;
}

}  // namespace

// The file by its UTF-16 name, so that any install path works; the block
// is the same the ANSI functions read, and its keys and values are ASCII.
uint32_t FileVersionInfoSize(const char* fileName) {
  DWORD handle = 0;
  return GetFileVersionInfoSizeW(WideText(fileName).c_str(), &handle);
}

bool FileVersionInfo(const char* fileName, uint32_t length, void* data) {
  return GetFileVersionInfoW(WideText(fileName).c_str(), 0, length, data) != FALSE;
}

bool QueryVersionValue(void* block, const char* subBlock, void** value, unsigned* length) {
  UINT size = 0;
  if (!VerQueryValueA(block, subBlock, value, &size)) return false;
  *length = size;
  return true;
}

bool LoadExecutableIcon(const char* name, int cx, int cy, TIconPixels& pixels) {
  TIconOwner icon(static_cast<HICON>(LoadImageA(GetModuleHandleW(nullptr), name, IMAGE_ICON, cx, cy, LR_DEFAULTCOLOR)));
  ICONINFO info{};
  if (!icon || !GetIconInfo(icon.get(), &info)) return false;
  TBitmapOwner color(info.hbmColor), mask(info.hbmMask);
  BITMAP shape{};
  if (!color || !GetObjectW(color.get(), sizeof shape, &shape)) return false;
  pixels.Width = shape.bmWidth;
  pixels.Height = shape.bmHeight;
  pixels.Bgra = Rows(info.hbmColor, shape.bmWidth, shape.bmHeight);
  if (pixels.Bgra.empty()) return false;
  // An image without alpha shows where its mask is clear.
  bool anyAlpha = false;
  for (size_t i = 3; i < pixels.Bgra.size(); i += 4) anyAlpha = anyAlpha || pixels.Bgra[i] != 0;
  if (!anyAlpha) {
    std::vector<uint8_t> maskRows = Rows(info.hbmMask, shape.bmWidth, shape.bmHeight);
    for (size_t i = 3; i < pixels.Bgra.size() && i < maskRows.size(); i += 4) pixels.Bgra[i] = maskRows[i] ? 0 : 255;
  }
  return true;
}

std::string ExecutablePath() {
  std::vector<wchar_t> path(32768);
  const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
  return Utf8Text(std::wstring_view(path.data(), length));
}

}  // namespace ostrane::win32
