#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include "platform/desktop/Win32Calls.h"

#include <windows.h>

#include "platform/base/WideText.h"

#include <cstring>
#include <memory>
#include <type_traits>

namespace ostrane::win32 {

namespace {

HWND Native(uint64_t window) { return reinterpret_cast<HWND>(static_cast<uintptr_t>(window)); }
uint64_t Value(HWND window) { return reinterpret_cast<uintptr_t>(window); }

template <class T, auto Release>
using TOwned = std::unique_ptr<std::remove_pointer_t<T>, std::integral_constant<decltype(Release), Release>>;
using TMemoryDc = TOwned<HDC, &DeleteDC>;
using TBitmapObject = TOwned<HGDIOBJ, &DeleteObject>;

// The screen's context, released on every path.
class TScreenDc {
 public:
  TScreenDc() : FDc(GetDC(nullptr)) {}
  ~TScreenDc() {
    if (FDc) ReleaseDC(nullptr, FDc);
  }
  TScreenDc(const TScreenDc&) = delete;
  TScreenDc& operator=(const TScreenDc&) = delete;
  HDC Get() const { return FDc; }

 private:
  HDC FDc;
};

}  // namespace

namespace {

// A child a point inside it does not mean: a group box, which only frames
// the controls below it, or a window that asks to be passed over.
bool IsTransparent(HWND window) {
  if (GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_TRANSPARENT) return true;
  wchar_t name[16] = {};
  if (!GetClassNameW(window, name, 16) || lstrcmpiW(name, L"Button") != 0) return false;
  return (GetWindowLongW(window, GWL_STYLE) & BS_TYPEMASK) == BS_GROUPBOX;
}

// The shown child of parent that holds the point (screen coordinates),
// topmost first, stepping past transparent ones to one below them; a
// transparent one itself only when nothing else holds the point.
HWND ChildAt(HWND parent, POINT point) {
  HWND transparent = nullptr;
  for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    RECT rect;
    if (!IsWindowVisible(child) || !GetWindowRect(child, &rect) || !PtInRect(&rect, point)) continue;
    if (!IsTransparent(child)) return child;
    if (!transparent) transparent = child;
  }
  return transparent;
}

}  // namespace

// The system's window at the point, but a control framed by a group box
// rather than the group box: the system finds the box, which lies above the
// controls it frames, as the first child holding the point. From there down,
// the deepest shown child that holds it.
uint64_t WindowAt(int x, int y) {
  const POINT point{x, y};
  HWND window = ::WindowFromPoint(point);
  if (!window) return 0;
  HWND parent = GetAncestor(window, GA_PARENT);
  if (IsTransparent(window) && parent && parent != GetDesktopWindow())
    if (HWND below = ChildAt(parent, point)) window = below;
  for (int depth = 0; depth < 64; ++depth) {
    HWND child = ChildAt(window, point);
    if (!child) break;
    window = child;
  }
  return Value(window);
}

uint64_t DesktopWindowHandle() { return Value(::GetDesktopWindow()); }

bool WindowExists(uint64_t window) { return ::IsWindow(Native(window)) != FALSE; }

bool WindowBounds(uint64_t window, TBounds& bounds) {
  RECT rect;
  if (!::GetWindowRect(Native(window), &rect)) return false;
  bounds = {rect.left, rect.top, rect.right, rect.bottom};
  return true;
}

bool ActivateTopLevel(uint64_t window) {
  HWND top = ::GetAncestor(Native(window), GA_ROOT);
  return top && ::SetForegroundWindow(top) != FALSE;
}

std::vector<uint64_t> ShownTopLevels() {
  std::vector<uint64_t> windows;
  EnumWindows(
      [](HWND window, LPARAM list) {
        if (IsWindowVisible(window)) reinterpret_cast<std::vector<uint64_t>*>(list)->push_back(Value(window));
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&windows));
  return windows;
}

std::vector<uint64_t> ShownChildren(uint64_t parent) {
  std::vector<uint64_t> windows;
  for (HWND child = GetWindow(Native(parent), GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
    if (IsWindowVisible(child)) windows.push_back(Value(child));
  return windows;
}

std::string Text(uint64_t window) {
  const int length = GetWindowTextLengthW(Native(window));
  if (length <= 0) return {};
  std::wstring text(static_cast<size_t>(length) + 1, L'\0');
  text.resize(static_cast<size_t>(GetWindowTextW(Native(window), text.data(), length + 1)));
  const int bytes = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                        nullptr);
  std::string utf8(static_cast<size_t>(bytes), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), utf8.data(), bytes, nullptr, nullptr);
  return utf8;
}

uint64_t Foreground() { return Value(GetForegroundWindow()); }

uint64_t RootOf(uint64_t window) {
  if (Native(window) == GetDesktopWindow()) return 0;
  return Value(GetAncestor(Native(window), GA_ROOT));
}

bool RaiseTopLevel(uint64_t window) {
  HWND top = ::GetAncestor(Native(window), GA_ROOT);
  return top && ::BringWindowToTop(top) != FALSE;
}

TBounds ScreenBounds() {
  const int left = GetSystemMetrics(SM_XVIRTUALSCREEN), top = GetSystemMetrics(SM_YVIRTUALSCREEN);
  return {left, top, left + GetSystemMetrics(SM_CXVIRTUALSCREEN), top + GetSystemMetrics(SM_CYVIRTUALSCREEN)};
}

std::vector<TMonitor> Monitors() {
  std::vector<TMonitor> monitors;
  auto add = [](HMONITOR handle, HDC, LPRECT, LPARAM data) -> BOOL {
    MONITORINFOEXW info{};
    info.cbSize = sizeof info;
    if (GetMonitorInfoW(handle, &info)) {
      const RECT& r = info.rcMonitor;
      reinterpret_cast<std::vector<TMonitor>*>(data)->push_back(
          {Utf8Text(info.szDevice), {r.left, r.top, r.right, r.bottom}, (info.dwFlags & MONITORINFOF_PRIMARY) != 0});
    }
    return TRUE;
  };
  EnumDisplayMonitors(nullptr, nullptr, add, reinterpret_cast<LPARAM>(&monitors));
  return monitors;
}

namespace {

// The bitmap's rows as 32-bit top-down pixels.
std::vector<uint32_t> BitmapRows(HBITMAP bitmap, int width, int height) {
  std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  HDC dc = CreateCompatibleDC(nullptr);
  if (!dc || GetDIBits(dc, bitmap, 0, height, pixels.data(), &info, DIB_RGB_COLORS) != height) pixels.clear();
  if (dc) DeleteDC(dc);
  return pixels;
}

uint32_t Premultiplied(uint32_t argb) {
  const uint32_t a = argb >> 24;
  auto channel = [&](int shift) { return (((argb >> shift) & 0xFF) * a + 127) / 255 << shift; };
  return (a << 24) | channel(16) | channel(8) | channel(0);
}

}  // namespace

bool CursorPosition(int& x, int& y) {
  POINT point{};
  if (!GetCursorPos(&point)) return false;
  x = point.x;
  y = point.y;
  return true;
}

// A colour cursor with its own alpha, or with the mask for it; a
// monochrome one as black and white (the screen-inverting part as black).
bool CursorImage(TCursorImage& cursor) {
  CURSORINFO info{};
  info.cbSize = sizeof info;
  if (!GetCursorInfo(&info) || !(info.flags & CURSOR_SHOWING) || !info.hCursor) return false;
  ICONINFO icon{};
  if (!GetIconInfo(info.hCursor, &icon)) return false;
  std::unique_ptr<std::remove_pointer_t<HBITMAP>, decltype(&DeleteObject)> mask(icon.hbmMask, DeleteObject),
      color(icon.hbmColor, DeleteObject);
  BITMAP maskInfo{};
  if (!mask || !GetObjectW(mask.get(), sizeof maskInfo, &maskInfo)) return false;
  const int width = maskInfo.bmWidth, height = color ? maskInfo.bmHeight : maskInfo.bmHeight / 2;
  std::vector<uint32_t> andXor = BitmapRows(mask.get(), width, maskInfo.bmHeight);
  std::vector<uint32_t> colors = color ? BitmapRows(color.get(), width, height) : std::vector<uint32_t>();
  if (andXor.empty() || (color && colors.empty())) return false;
  const size_t count = static_cast<size_t>(width) * height;
  cursor = {info.ptScreenPos.x, info.ptScreenPos.y, static_cast<int>(icon.xHotspot), static_cast<int>(icon.yHotspot),
            width, height, std::vector<uint32_t>(count)};
  bool alpha = false;
  for (uint32_t c : colors) alpha = alpha || (c >> 24) != 0;
  for (size_t i = 0; i < count; ++i) {
    const bool transparent = (andXor[i] & 0xFFFFFF) != 0;
    if (color)
      cursor.Pixels[i] = alpha ? Premultiplied(colors[i]) : transparent ? 0 : 0xFF000000 | (colors[i] & 0xFFFFFF);
    else
      cursor.Pixels[i] = transparent && !(andXor[count + i] & 0xFFFFFF) ? 0
                         : !transparent && (andXor[count + i] & 0xFFFFFF) ? 0xFFFFFFFF
                                                                          : 0xFF000000;
  }
  return true;
}

bool ReadScreenPixels(int x, int y, int width, int height, uint8_t* bgrx, ptrdiff_t stride) {
  TScreenDc source;
  if (!source.Get()) return false;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  TBitmapObject bitmap(CreateDIBSection(source.Get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0));
  TMemoryDc memory(CreateCompatibleDC(source.Get()));
  if (!bitmap || !memory || !bits) return false;
  HGDIOBJ previous = SelectObject(memory.get(), bitmap.get());
  // CAPTUREBLT takes layered windows drawn over the area too, as shown.
  BOOL copied = BitBlt(memory.get(), 0, 0, width, height, source.Get(), x, y, SRCCOPY | CAPTUREBLT);
  GdiFlush();
  SelectObject(memory.get(), previous);
  if (!copied) return false;
  const auto* from = static_cast<const uint8_t*>(bits);
  for (int row = 0; row < height; ++row) {
    uint8_t* to = bgrx + static_cast<ptrdiff_t>(row) * stride;
    std::memcpy(to, from + static_cast<ptrdiff_t>(row) * width * 4, static_cast<size_t>(width) * 4);
    for (int col = 0; col < width; ++col) to[col * 4 + 3] = 0;
  }
  return true;
}

}  // namespace ostrane::win32
