#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include "tests/windows_desktop/TargetProcess.h"

#include <windows.h>

#include <stdexcept>
#include <string>

#include "tests/windows_desktop/target/TargetLayout.h"

namespace DesktopTarget {

namespace {

HWND Native(uint64_t window) { return reinterpret_cast<HWND>(static_cast<uintptr_t>(window)); }
uint64_t Value(HWND window) { return reinterpret_cast<uintptr_t>(window); }

struct TSearch {
  DWORD ProcessId;
  HWND Found;
};

BOOL CALLBACK MatchFrame(HWND window, LPARAM data) {
  auto* search = reinterpret_cast<TSearch*>(data);
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  wchar_t name[64];
  if (process == search->ProcessId && GetClassNameW(window, name, 64) && std::wstring(name) == ClassName &&
      IsWindowVisible(window)) {
    search->Found = window;
    return FALSE;
  }
  return TRUE;
}

template <class TCondition>
bool WaitFor(TCondition condition, DWORD milliseconds) {
  for (DWORD waited = 0; waited < milliseconds; waited += 20) {
    if (condition()) return true;
    Sleep(20);
  }
  return condition();
}

}  // namespace

TTargetProcess::TTargetProcess(int x, int y) {
  std::wstring command = L"\"" + std::wstring(OSTRANE_DESKTOP_TARGET) + L"\" " + std::to_wstring(x) + L" " +
                         std::to_wstring(y);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info))
    throw std::runtime_error("the desktop target did not start");
  CloseHandle(info.hThread);
  FProcess = info.hProcess;
  TSearch search{info.dwProcessId, nullptr};
  WaitFor([&] { return !EnumWindows(MatchFrame, reinterpret_cast<LPARAM>(&search)) && search.Found; }, 10000);
  FFrame = Value(search.Found);
  // Painted: the panel shows its colour on the screen.
  int px = Panel.X + Panel.Width - 10, py = Panel.Y + Panel.Height - 10;
  ClientToScreenPoint(FFrame, px, py);
  if (!FFrame || !WaitFor([&] { return SystemScreenPixel(px, py) == PanelColor; }, 10000)) {
    Close();
    throw std::runtime_error("the desktop target did not show itself");
  }
}

TTargetProcess::~TTargetProcess() { Close(); }

void TTargetProcess::Close() {
  if (!FProcess) return;
  if (FFrame) PostMessageW(Native(FFrame), WM_CLOSE, 0, 0);
  if (WaitForSingleObject(FProcess, 5000) != WAIT_OBJECT_0) TerminateProcess(FProcess, 1);
  WaitForSingleObject(FProcess, 5000);
  CloseHandle(FProcess);
  FProcess = nullptr;
}

uint64_t TTargetProcess::Child(int id) const {
  if (id == InnerButton.Id) return Value(GetDlgItem(GetDlgItem(Native(FFrame), Panel.Id), id));
  return Value(GetDlgItem(Native(FFrame), id));
}

TScreenRect SystemWindowRect(uint64_t window) {
  RECT rect{};
  GetWindowRect(Native(window), &rect);
  return {rect.left, rect.top, rect.right, rect.bottom};
}

void ClientToScreenPoint(uint64_t window, int& x, int& y) {
  POINT point{x, y};
  ClientToScreen(Native(window), &point);
  x = point.x, y = point.y;
}

uint64_t SystemForegroundWindow() { return Value(GetForegroundWindow()); }

uint64_t SystemTopLevel(uint64_t window) { return Value(GetAncestor(Native(window), GA_ROOT)); }

uint32_t SystemScreenPixel(int x, int y) {
  HDC screen = GetDC(nullptr);
  COLORREF color = GetPixel(screen, x, y);
  ReleaseDC(nullptr, screen);
  return GetRValue(color) << 16 | GetGValue(color) << 8 | GetBValue(color);
}

}  // namespace DesktopTarget
