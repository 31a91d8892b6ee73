#include "platform/controls/win32/Win32Windows.h"

#include <windows.h>
#include <commdlg.h>

#include <algorithm>
#include <atomic>
#include <iterator>
#include <map>
#include <memory>
#include <string_view>
#include <utility>

#include "platform/base/WideText.h"

namespace ostrane::win32 {

// Told when the system's colours change (SetColorChangeHandler).
std::function<void()>& ColorChangeHandler();

namespace {

const wchar_t kFormClass[] = L"OstraneForm";
const wchar_t kChildClass[] = L"OstraneControl";
const wchar_t kParkingClass[] = L"OstraneParking";

// What the window procedures keep of each of our windows.
struct TWindowData {
  TWindowSink* Sink = nullptr;
  TWindowKind Kind = TWindowKind::Container;
  WNDPROC SystemProc = nullptr;  // the BUTTON's or STATIC's own
  COLORREF Background = GetSysColor(COLOR_BTNFACE);
  HBRUSH Brush = nullptr;
  HFONT Font = nullptr;
  bool OwnBackground = false;
  // The smallest client size a resize by the user leaves a top-level.
  int MinClientWidth = 0, MinClientHeight = 0;
  // A view's scroll bars' line steps, horizontal and vertical.
  int ScrollLine[2] = {1, 1};
  // The top-level has had its first place on the screen.
  bool Placed = false;
  ~TWindowData() {
    if (Brush) DeleteObject(Brush);
    if (Font) DeleteObject(Font);
  }
};

HWND Hwnd(TWindow window) { return reinterpret_cast<HWND>(static_cast<uintptr_t>(window)); }
TWindow Of(HWND window) { return static_cast<TWindow>(reinterpret_cast<uintptr_t>(window)); }

TWindowData* DataOf(HWND window) {
  return window ? reinterpret_cast<TWindowData*>(GetPropW(window, L"OstraneData")) : nullptr;
}

std::function<bool(unsigned, unsigned, TWindow)>& KeyFilter() {
  static std::function<bool(unsigned, unsigned, TWindow)> filter;
  return filter;
}

HCURSOR& OverrideCursor() {
  static HCURSOR cursor = nullptr;
  return cursor;
}

TMouseState MouseState(WPARAM wParam, bool isDouble) {
  TMouseState state;
  state.Shift = (wParam & MK_SHIFT) != 0;
  state.Ctrl = (wParam & MK_CONTROL) != 0;
  state.Alt = GetKeyState(VK_MENU) < 0;
  state.Left = (wParam & MK_LBUTTON) != 0;
  state.Right = (wParam & MK_RBUTTON) != 0;
  state.Middle = (wParam & MK_MBUTTON) != 0;
  state.Double = isDouble;
  return state;
}

// Calls into the sink never let an exception reach the system's frames.
template <class F>
void Safely(F&& call) {
  try {
    call();
  } catch (...) {
  }
}

// The wait cursor's state, set from the watch's thread.
std::atomic<bool> GWaitCursorShown{false};
std::atomic<DWORD> GAttachedThread{0};
std::atomic<HCURSOR> GCursorBeforeWait{nullptr};
DWORD GProgramThread = 0;

std::function<void(bool)>& WaitObserver() {
  static std::function<void(bool)> observer;
  return observer;
}

void TellWaiting(bool waiting) {
  if (WaitObserver()) Safely([&] { WaitObserver()(waiting); });
}

// The system's own modal loops (message boxes, file dialogs, menus, a
// frame dragged) wait for the user, not for work of ours.
template <class F>
auto WaitingForTheUser(F&& call) {
  TellWaiting(true);
  struct TAwake {
    ~TAwake() { TellWaiting(false); }
  } awake;
  return call();
}

// Rows of 32-bit pixels, bottom row first, as the view's bitmaps hold them.
BITMAPINFO RowsInfo(int width, int height) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  return info;
}

class TDcTarget : public TPaintTarget {
 public:
  explicit TDcTarget(HDC dc) : FDc(dc) {}
  void Fill(int left, int top, int right, int bottom, uint32_t rgb) override {
    HBRUSH brush = CreateSolidBrush(rgb);
    RECT r{left, top, right, bottom};
    FillRect(FDc, &r, brush);
    DeleteObject(brush);
  }
  void Line(int x1, int y1, int x2, int y2, uint32_t rgb) override {
    HPEN pen = CreatePen(PS_SOLID, 1, rgb);
    HGDIOBJ old = SelectObject(FDc, pen);
    MoveToEx(FDc, x1, y1, nullptr);
    LineTo(FDc, x2, y2);
    SetPixel(FDc, x2, y2, rgb);
    SelectObject(FDc, old);
    DeleteObject(pen);
  }
  void Rows(const uint8_t* bits, int width, int height, int left, int top, int targetWidth,
            int targetHeight) override {
    const BITMAPINFO info = RowsInfo(width, height);
    SetStretchBltMode(FDc, COLORONCOLOR);
    StretchDIBits(FDc, left, top, targetWidth, targetHeight, 0, 0, width, height, bits, &info, DIB_RGB_COLORS,
                  SRCCOPY);
  }
  void RowsPart(const uint8_t* bits, int width, int height, const TGeometry& source, const TGeometry& target,
                bool smooth) override {
    const BITMAPINFO info = RowsInfo(width, height);
    SetStretchBltMode(FDc, smooth ? HALFTONE : COLORONCOLOR);
    if (smooth) SetBrushOrgEx(FDc, 0, 0, nullptr);
    // A bottom-up bitmap's source rectangle is measured from its bottom row.
    StretchDIBits(FDc, target.Left, target.Top, target.Width, target.Height, source.Left,
                  height - source.Top - source.Height, source.Width, source.Height, bits, &info, DIB_RGB_COLORS,
                  SRCCOPY);
  }

 private:
  HDC FDc;
};

// Painted into a bitmap of the client's size first, so nothing flickers.
void PaintBuffered(HWND window, TWindowData& data) {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(window, &paint);
  RECT client;
  GetClientRect(window, &client);
  const int width = std::max<int>(client.right, 1), height = std::max<int>(client.bottom, 1);
  HDC memory = CreateCompatibleDC(dc);
  HBITMAP bitmap = CreateCompatibleBitmap(dc, width, height);
  HGDIOBJ old = SelectObject(memory, bitmap);
  TDcTarget target(memory);
  target.Fill(0, 0, width, height, data.Background);
  Safely([&] { data.Sink->Paint(target); });
  BitBlt(dc, 0, 0, width, height, memory, 0, 0, SRCCOPY);
  SelectObject(memory, old);
  DeleteObject(bitmap);
  DeleteDC(memory);
  EndPaint(window, &paint);
}

HBRUSH BrushFor(HWND control) {
  TWindowData* data = DataOf(control);
  // A child without a colour of its own shows its parent's.
  for (HWND w = control; data && !data->OwnBackground && GetParent(w);) {
    w = GetParent(w);
    if (TWindowData* parent = DataOf(w)) data = parent;
    else break;
  }
  if (!data) return GetSysColorBrush(COLOR_BTNFACE);
  if (!data->Brush) data->Brush = CreateSolidBrush(data->Background);
  return data->Brush;
}

// Messages every one of our windows handles alike; true when handled.
bool CommonMessage(HWND, TWindowData& data, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  TWindowSink& sink = *data.Sink;
  const int x = static_cast<short>(LOWORD(lParam)), y = static_cast<short>(HIWORD(lParam));
  switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      Safely([&] { sink.MouseDown(0, MouseState(wParam, message == WM_LBUTTONDBLCLK), x, y); });
      return false;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
      Safely([&] { sink.MouseDown(1, MouseState(wParam, message == WM_RBUTTONDBLCLK), x, y); });
      return false;
    case WM_MBUTTONDOWN:
      Safely([&] { sink.MouseDown(2, MouseState(wParam, false), x, y); });
      return false;
    case WM_LBUTTONUP:
      Safely([&] { sink.MouseUp(0, MouseState(wParam, false), x, y); });
      return false;
    case WM_RBUTTONUP:
      Safely([&] { sink.MouseUp(1, MouseState(wParam, false), x, y); });
      return false;
    case WM_MBUTTONUP:
      Safely([&] { sink.MouseUp(2, MouseState(wParam, false), x, y); });
      return false;
    case WM_CONTEXTMENU: {
      bool taken = false;
      Safely([&] { taken = sink.ContextMenu(x, y); });
      result = 0;
      return taken;
    }
    case WM_CHAR: {
      bool taken = false;
      Safely([&] { taken = sink.CharTyped(static_cast<char16_t>(wParam)); });
      result = 0;
      return taken;
    }
    case WM_SETCURSOR:
      if (GWaitCursorShown) {
        SetCursor(LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_WAIT)));
        result = TRUE;
        return true;
      }
      if (OverrideCursor()) {
        SetCursor(OverrideCursor());
        result = TRUE;
        return true;
      }
      return false;
    case WM_COMMAND:
      if (HIWORD(wParam) == BN_CLICKED && lParam) {
        if (TWindowData* child = DataOf(reinterpret_cast<HWND>(lParam)))
          Safely([&] { child->Sink->Clicked(); });
        result = 0;
        return true;
      }
      return false;
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN: {
      HWND control = reinterpret_cast<HWND>(lParam);
      HDC dc = reinterpret_cast<HDC>(wParam);
      SetBkMode(dc, TRANSPARENT);
      result = reinterpret_cast<LRESULT>(BrushFor(control));
      return true;
    }
    default:
      return false;
  }
}

LRESULT CALLBACK OwnProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  TWindowData* data = DataOf(window);
  if (!data) return DefWindowProcW(window, message, wParam, lParam);
  LRESULT result = 0;
  switch (message) {
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT:
      PaintBuffered(window, *data);
      return 0;
    case WM_SIZE:
      Safely([&] { data->Sink->Resized(); });
      return 0;
    case WM_ENTERSIZEMOVE:
    case WM_EXITSIZEMOVE:
      TellWaiting(message == WM_ENTERSIZEMOVE);
      return DefWindowProcW(window, message, wParam, lParam);
    case WM_DPICHANGED: {
      const RECT& r = *reinterpret_cast<const RECT*>(lParam);
      const TGeometry suggested{r.left, r.top, r.right - r.left, r.bottom - r.top};
      Safely([&] { data->Sink->DpiChanged(HIWORD(wParam), suggested); });
      return 0;
    }
    case WM_HSCROLL:
    case WM_VSCROLL: {
      const int bar = message == WM_HSCROLL ? SB_HORZ : SB_VERT;
      SCROLLINFO info{};
      info.cbSize = sizeof(info), info.fMask = SIF_ALL;
      GetScrollInfo(window, bar, &info);
      const int line = data->ScrollLine[bar == SB_HORZ ? 0 : 1];
      int position = info.nPos;
      switch (LOWORD(wParam)) {
        case SB_LINEUP: position -= line; break;
        case SB_LINEDOWN: position += line; break;
        case SB_PAGEUP: position -= static_cast<int>(info.nPage); break;
        case SB_PAGEDOWN: position += static_cast<int>(info.nPage); break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: position = info.nTrackPos; break;
        case SB_TOP: position = info.nMin; break;
        case SB_BOTTOM: position = info.nMax; break;
        default: return 0;
      }
      Safely([&] { data->Sink->Scrolled(bar == SB_HORZ, position); });
      return 0;
    }
    case WM_MOUSEWHEEL:
    case WM_MOUSEHWHEEL: {
      POINT at{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
      // The system sends the wheel to the focus; a view under the pointer
      // takes it from the window holding it.
      if (data->Kind != TWindowKind::View) {
        HWND under = WindowFromPoint(at);
        TWindowData* view = DataOf(under);
        if (under != window && view && view->Kind == TWindowKind::View)
          return SendMessageW(under, message, wParam, lParam);
        return DefWindowProcW(window, message, wParam, lParam);
      }
      ::ScreenToClient(window, &at);
      double steps = GET_WHEEL_DELTA_WPARAM(wParam) / static_cast<double>(WHEEL_DELTA);
      // A tilt to the right scrolls right, as a turn away scrolls up.
      if (message == WM_MOUSEHWHEEL) steps = -steps;
      Safely([&] { data->Sink->Wheel(steps, message == WM_MOUSEHWHEEL, MouseState(GET_KEYSTATE_WPARAM(wParam), false), at.x, at.y); });
      return 0;
    }
    case WM_MOUSEMOVE:
      Safely([&] { data->Sink->MouseMove(MouseState(wParam, false), static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))); });
      return 0;
    case WM_KEYDOWN: {
      TMouseState state;
      state.Shift = GetKeyState(VK_SHIFT) < 0, state.Ctrl = GetKeyState(VK_CONTROL) < 0;
      bool taken = false;
      Safely([&] { taken = data->Sink->KeyDown(static_cast<unsigned>(wParam), state); });
      if (taken) return 0;
      return DefWindowProcW(window, message, wParam, lParam);
    }
    case WM_KEYUP:
      Safely([&] { data->Sink->KeyUp(static_cast<unsigned>(wParam)); });
      return DefWindowProcW(window, message, wParam, lParam);
    case WM_GETDLGCODE:
      // A view keeps the arrow keys and the characters it is sent.
      if (data->Kind == TWindowKind::View) return DLGC_WANTARROWS | DLGC_WANTCHARS;
      return DefWindowProcW(window, message, wParam, lParam);
    case WM_SYSCOLORCHANGE:
      if (ColorChangeHandler()) Safely([&] { ColorChangeHandler()(); });
      return 0;
    case WM_GETMINMAXINFO:
      if (data->MinClientWidth > 0 || data->MinClientHeight > 0) {
        RECT r{0, 0, data->MinClientWidth, data->MinClientHeight};
        AdjustWindowRectEx(&r, static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE)), FALSE,
                           static_cast<DWORD>(GetWindowLongPtrW(window, GWL_EXSTYLE)));
        auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
        info->ptMinTrackSize.x = std::max<LONG>(info->ptMinTrackSize.x, r.right - r.left);
        info->ptMinTrackSize.y = std::max<LONG>(info->ptMinTrackSize.y, r.bottom - r.top);
        return 0;
      }
      return DefWindowProcW(window, message, wParam, lParam);
    case WM_CLOSE:
      Safely([&] { data->Sink->CloseAsked(); });
      return 0;
    case WM_LBUTTONDOWN:
    case WM_MBUTTONDOWN:
      // A press in a view gives it the focus, so the keys scroll it.
      if (data->Kind == TWindowKind::View && GetFocus() != window) SetFocus(window);
      if (CommonMessage(window, *data, message, wParam, lParam, result)) return result;
      return DefWindowProcW(window, message, wParam, lParam);
    default:
      if (CommonMessage(window, *data, message, wParam, lParam, result)) return result;
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

// BUTTON and STATIC keep their own procedure; ours sees the messages first.
LRESULT CALLBACK SystemControlProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  TWindowData* data = DataOf(window);
  if (!data) return DefWindowProcW(window, message, wParam, lParam);
  WNDPROC system = data->SystemProc;
  LRESULT result = 0;
  if (message == WM_SIZE) Safely([&] { data->Sink->Resized(); });
  // A release reaches the control's own procedure first: a BUTTON clicks
  // only while it holds the capture, which the release's handler ends.
  if (message == WM_LBUTTONUP || message == WM_RBUTTONUP || message == WM_MBUTTONUP) {
    result = CallWindowProcW(system, window, message, wParam, lParam);
    if (DataOf(window)) CommonMessage(window, *data, message, wParam, lParam, result);
    return result;
  }
  if (message != WM_COMMAND && CommonMessage(window, *data, message, wParam, lParam, result)) return result;
  return CallWindowProcW(system, window, message, wParam, lParam);
}

HINSTANCE Instance() { return GetModuleHandleW(nullptr); }

void RegisterClasses() {
  static bool registered = false;
  if (registered) return;
  registered = true;
  WNDCLASSEXW form{};
  form.cbSize = sizeof(form);
  form.style = CS_DBLCLKS;
  form.lpfnWndProc = OwnProc;
  form.hInstance = Instance();
  form.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  form.hIcon = LoadIconW(Instance(), L"MAINICON");
  form.lpszClassName = kFormClass;
  RegisterClassExW(&form);
  WNDCLASSEXW child = form;
  child.hIcon = nullptr;
  child.lpszClassName = kChildClass;
  RegisterClassExW(&child);
  WNDCLASSEXW parking = child;
  parking.lpfnWndProc = DefWindowProcW;
  parking.lpszClassName = kParkingClass;
  RegisterClassExW(&parking);
}

HWND Parking() {
  static HWND parking = nullptr;
  if (!parking) {
    RegisterClasses();
    parking = CreateWindowExW(0, kParkingClass, L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, Instance(), nullptr);
  }
  return parking;
}

DWORD StyleOf(TWindowKind kind) {
  switch (kind) {
    case TWindowKind::Form:
      return WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
    case TWindowKind::Dialog:
      return WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
    case TWindowKind::Button:
      return WS_CHILD | BS_PUSHBUTTON;
    case TWindowKind::Label:
      return WS_CHILD | SS_LEFT | SS_NOPREFIX;
    default:
      return WS_CHILD | WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
  }
}

// Tab moves through the controls of panels as through the form's own.
DWORD ExStyleOf(TWindowKind kind) {
  if (kind == TWindowKind::Dialog) return WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT;
  return kind == TWindowKind::Button || kind == TWindowKind::Label ? 0 : WS_EX_CONTROLPARENT;
}

bool TopLevel(TWindowKind kind) { return kind == TWindowKind::Form || kind == TWindowKind::Dialog; }

HFONT DefaultFont() { return static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)); }

HFONT FontOf(HWND window) {
  HFONT font = reinterpret_cast<HFONT>(SendMessageW(window, WM_GETFONT, 0, 0));
  return font ? font : DefaultFont();
}

}  // namespace

TWindow CreateNativeWindow(TWindowKind kind, TWindowSink& sink) {
  RegisterClasses();
  const wchar_t* windowClass = kChildClass;
  if (kind == TWindowKind::Button) windowClass = L"BUTTON";
  if (kind == TWindowKind::Label) windowClass = L"STATIC";
  if (TopLevel(kind)) windowClass = kFormClass;
  DWORD exStyle = ExStyleOf(kind);
  HWND window = CreateWindowExW(exStyle, windowClass, L"", StyleOf(kind), CW_USEDEFAULT, CW_USEDEFAULT, 100, 100,
                                TopLevel(kind) ? nullptr : Parking(), nullptr, Instance(), nullptr);
  if (!window) return 0;
  auto* data = new TWindowData;
  data->Sink = &sink;
  data->Kind = kind;
  SetPropW(window, L"OstraneData", data);
  if (kind == TWindowKind::Button || kind == TWindowKind::Label)
    data->SystemProc =
        reinterpret_cast<WNDPROC>(SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(SystemControlProc)));
  SendMessageW(window, WM_SETFONT, reinterpret_cast<WPARAM>(DefaultFont()), FALSE);
  return Of(window);
}

void DestroyNativeWindow(TWindow window) {
  HWND hwnd = Hwnd(window);
  TWindowData* data = DataOf(hwnd);
  if (!data) return;
  if (GetCapture() == hwnd) ReleaseCapture();
  // Children that are controls of their own leave first; they go back to
  // the parking window when their control is released.
  HWND child = GetWindow(hwnd, GW_CHILD);
  while (child) {
    HWND next = GetWindow(child, GW_HWNDNEXT);
    if (DataOf(child)) {
      ShowWindow(child, SW_HIDE);
      SetParent(child, Parking());
    }
    child = next;
  }
  if (data->SystemProc) SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(data->SystemProc));
  RemovePropW(hwnd, L"OstraneData");
  SendMessageW(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(DefaultFont()), FALSE);
  DestroyWindow(hwnd);
  delete data;
}

TWindowSink* SinkOf(TWindow window) {
  TWindowData* data = DataOf(Hwnd(window));
  return data ? data->Sink : nullptr;
}

TWindowSink* OwnSinkAt(TWindow window) {
  for (HWND w = Hwnd(window); w; w = GetParent(w))
    if (TWindowData* data = DataOf(w)) return data->Sink;
  return nullptr;
}

void SetParentWindow(TWindow window, TWindow parent) {
  HWND hwnd = Hwnd(window);
  if (!parent) {
    ShowWindow(hwnd, SW_HIDE);
    SetParent(hwnd, Parking());
    return;
  }
  SetParent(hwnd, Hwnd(parent));
  // A control takes the font of the window it is placed in.
  HFONT font = FontOf(Hwnd(parent));
  SendMessageW(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
}

void SetOwnerWindow(TWindow window, TWindow owner) {
  SetWindowLongPtrW(Hwnd(window), GWLP_HWNDPARENT, static_cast<LONG_PTR>(owner));
}

void SetFrameKind(TWindow window, TWindowKind kind) {
  HWND hwnd = Hwnd(window);
  if (TWindowData* data = DataOf(hwnd)) data->Kind = kind;
  const bool shown = IsWindowVisible(hwnd);
  SetWindowLongPtrW(hwnd, GWL_STYLE, StyleOf(kind) | (shown ? WS_VISIBLE : 0));
  SetWindowLongPtrW(hwnd, GWL_EXSTYLE, ExStyleOf(kind));
  SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

TGeometry Geometry(TWindow window) {
  HWND hwnd = Hwnd(window);
  RECT r;
  GetWindowRect(hwnd, &r);
  if (GetWindowLongPtrW(hwnd, GWL_STYLE) & WS_CHILD) MapWindowPoints(HWND_DESKTOP, GetParent(hwnd), reinterpret_cast<POINT*>(&r), 2);
  return TGeometry{r.left, r.top, r.right - r.left, r.bottom - r.top};
}

void SetGeometry(TWindow window, const TGeometry& g) {
  MoveWindow(Hwnd(window), g.Left, g.Top, std::max(g.Width, 0), std::max(g.Height, 0), TRUE);
}

void SetScrollBars(TWindow window, const TScrollBarState& horizontal, const TScrollBarState& vertical) {
  HWND hwnd = Hwnd(window);
  TWindowData* data = DataOf(hwnd);
  if (!data) return;
  data->ScrollLine[0] = std::max(horizontal.Line, 1);
  data->ScrollLine[1] = std::max(vertical.Line, 1);
  for (const auto& [bar, state] : {std::pair{SB_HORZ, horizontal}, std::pair{SB_VERT, vertical}}) {
    SCROLLINFO info{};
    info.cbSize = sizeof(info), info.fMask = SIF_ALL | SIF_DISABLENOSCROLL;
    info.nMin = 0;
    // The system's range includes the page: the last position is nMax - nPage + 1.
    info.nMax = state.Show ? state.Max + state.Page - 1 : 0;
    info.nPage = state.Show ? static_cast<UINT>(std::max(state.Page, 1)) : 0;
    info.nPos = state.Position;
    ShowScrollBar(hwnd, bar, state.Show);
    if (state.Show) SetScrollInfo(hwnd, bar, &info, TRUE);
  }
}

int ScrollBarThickness() { return GetSystemMetrics(SM_CXVSCROLL); }

void SetMinClientSize(TWindow window, int width, int height) {
  if (TWindowData* data = DataOf(Hwnd(window))) data->MinClientWidth = width, data->MinClientHeight = height;
}

TGeometry ClientSize(TWindow window) {
  RECT r;
  GetClientRect(Hwnd(window), &r);
  return TGeometry{0, 0, r.right, r.bottom};
}

TGeometry OuterSizeFor(TWindow window, int clientWidth, int clientHeight) {
  HWND hwnd = Hwnd(window);
  RECT r{0, 0, clientWidth, clientHeight};
  AdjustWindowRectEx(&r, static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_STYLE)), FALSE,
                     static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_EXSTYLE)));
  return TGeometry{0, 0, r.right - r.left, r.bottom - r.top};
}

void ClientToScreen(TWindow window, int& x, int& y) {
  POINT p{x, y};
  ::ClientToScreen(Hwnd(window), &p);
  x = p.x, y = p.y;
}

void ScreenToClient(TWindow window, int& x, int& y) {
  POINT p{x, y};
  ::ScreenToClient(Hwnd(window), &p);
  x = p.x, y = p.y;
}

void ShowNativeWindow(TWindow window, bool show) { ShowWindow(Hwnd(window), show ? SW_SHOW : SW_HIDE); }
bool IsShowing(TWindow window) { return IsWindowVisible(Hwnd(window)) != FALSE; }

TShowState ShowState(TWindow window) {
  if (IsIconic(Hwnd(window))) return TShowState::Minimized;
  return IsZoomed(Hwnd(window)) ? TShowState::Maximized : TShowState::Normal;
}

void SetShowState(TWindow window, TShowState state) {
  ShowWindow(Hwnd(window), state == TShowState::Maximized   ? SW_MAXIMIZE
                           : state == TShowState::Minimized ? SW_MINIMIZE
                                                            : SW_RESTORE);
}
void EnableNativeWindow(TWindow window, bool enable) { EnableWindow(Hwnd(window), enable); }
void SetText(TWindow window, const std::string& text) { SetWindowTextW(Hwnd(window), WideText(text).c_str()); }

void SetBackground(TWindow window, uint32_t rgb) {
  TWindowData* data = DataOf(Hwnd(window));
  if (!data) return;
  data->Background = rgb;
  data->OwnBackground = true;
  if (data->Brush) DeleteObject(data->Brush);
  data->Brush = nullptr;
  InvalidateRect(Hwnd(window), nullptr, TRUE);
}

void SetFont(TWindow window, const std::string& name, int height, bool bold) {
  HWND hwnd = Hwnd(window);
  TWindowData* data = DataOf(hwnd);
  if (!data) return;
  HFONT font = CreateFontW(height, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                           OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS,
                           WideText(name).c_str());
  if (!font) return;
  SendMessageW(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
  EnumChildWindows(
      hwnd,
      [](HWND child, LPARAM f) -> BOOL {
        SendMessageW(child, WM_SETFONT, static_cast<WPARAM>(f), TRUE);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(font));
  // Kept until replaced: the children use it as well.
  if (data->Font) DeleteObject(data->Font);
  data->Font = font;
}

TGeometry TextSize(TWindow window, const std::string& text, int wrapWidth) {
  HWND hwnd = Hwnd(window);
  HDC dc = GetDC(hwnd);
  HGDIOBJ old = SelectObject(dc, FontOf(hwnd));
  std::wstring wide = WideText(text.empty() ? std::string(" ") : text);
  RECT r{0, 0, std::max(wrapWidth, 1), 0};
  DrawTextW(dc, wide.c_str(), static_cast<int>(wide.size()), &r,
            DT_CALCRECT | DT_NOPREFIX | DT_LEFT | (wrapWidth > 0 ? DT_WORDBREAK : 0));
  SelectObject(dc, old);
  ReleaseDC(hwnd, dc);
  return TGeometry{0, 0, text.empty() ? 0 : static_cast<int>(r.right), static_cast<int>(r.bottom)};
}

void SetLabelWrap(TWindow window, bool wrap) {
  HWND hwnd = Hwnd(window);
  LONG_PTR style = GetWindowLongPtrW(hwnd, GWL_STYLE) & ~static_cast<LONG_PTR>(SS_TYPEMASK);
  SetWindowLongPtrW(hwnd, GWL_STYLE, style | (wrap ? SS_LEFT : SS_LEFTNOWORDWRAP));
  InvalidateRect(hwnd, nullptr, TRUE);
}

void Repaint(TWindow window) { InvalidateRect(Hwnd(window), nullptr, TRUE); }

void Raise(TWindow window) {
  HWND hwnd = Hwnd(window);
  BringWindowToTop(hwnd);
  SetForegroundWindow(hwnd);
}

void CenterOnScreen(TWindow window) {
  HWND hwnd = Hwnd(window);
  RECT area, r;
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
  GetWindowRect(hwnd, &r);
  const int width = r.right - r.left, height = r.bottom - r.top;
  SetWindowPos(hwnd, nullptr, area.left + (area.right - area.left - width) / 2,
               area.top + (area.bottom - area.top - height) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

namespace {

struct TTwinSearch {
  HWND Self;
  POINT At;
  bool Found = false;
};

// Whether another shown form of this program (this one or another start of
// it) has its top-left corner at the point.
bool FormAt(HWND self, POINT at) {
  TTwinSearch search{self, at};
  EnumWindows(
      [](HWND window, LPARAM param) -> BOOL {
        auto& s = *reinterpret_cast<TTwinSearch*>(param);
        wchar_t name[std::size(kFormClass) + 1] = {};
        RECT r;
        if (window == s.Self || !IsWindowVisible(window) || !GetClassNameW(window, name, std::size(name)) ||
            std::wstring_view(name) != kFormClass || !GetWindowRect(window, &r) || r.left != s.At.x ||
            r.top != s.At.y)
          return TRUE;
        s.Found = true;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.Found;
}

}  // namespace

void StepAsideFromTwins(TWindow window) {
  HWND hwnd = Hwnd(window);
  TWindowData* data = DataOf(hwnd);
  if (!data || data->Placed) return;
  data->Placed = true;
  RECT r, area;
  GetWindowRect(hwnd, &r);
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
  const int step = GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYSIZEFRAME);
  const int width = r.right - r.left, height = r.bottom - r.top;
  POINT at{r.left, r.top};
  // Bounded: a screen full of copies ends with this one over one of them.
  for (int tries = 0; tries < 32 && FormAt(hwnd, at); ++tries) {
    at = {at.x + step, at.y + step};
    if (at.x + width > area.right || at.y + height > area.bottom) at = {area.left, area.top};
  }
  if (at.x != r.left || at.y != r.top)
    SetWindowPos(hwnd, nullptr, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void Focus(TWindow window) { SetFocus(Hwnd(window)); }
TWindow FocusedWindow() { return Of(GetFocus()); }
TWindow ActiveWindow() { return Of(GetActiveWindow()); }
TWindow RootWindowOf(TWindow window) { return Of(GetAncestor(Hwnd(window), GA_ROOT)); }

void SetTabStop(TWindow window, bool tabStop) {
  HWND hwnd = Hwnd(window);
  LONG_PTR style = GetWindowLongPtrW(hwnd, GWL_STYLE);
  SetWindowLongPtrW(hwnd, GWL_STYLE, tabStop ? style | WS_TABSTOP : style & ~static_cast<LONG_PTR>(WS_TABSTOP));
}

bool FocusNextTabStop(TWindow topLevel, bool backwards) {
  HWND root = Hwnd(topLevel);
  HWND focus = GetFocus();
  HWND next = GetNextDlgTabItem(root, focus && IsChild(root, focus) ? focus : nullptr, backwards);
  if (!next || next == root) return false;
  SetFocus(next);
  return true;
}

void OrderTabs(const std::vector<TWindow>& windows) {
  HWND after = HWND_TOP;
  for (TWindow window : windows) {
    SetWindowPos(Hwnd(window), after, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    after = Hwnd(window);
  }
}

void Capture(TWindow window) { SetCapture(Hwnd(window)); }
void ReleaseMouse() {
  if (GetCapture()) ReleaseCapture();
}
TWindow CaptureWindow() { return Of(GetCapture()); }

void SetOverrideCursor(int cursor) {
  // The component layer's cursors (crHandPoint, crHourGlass, crCross,
  // crIBeam, crSizeAll) and the system's; crDefault has none of its own,
  // any other the arrow.
  static const std::pair<int, const void*> Ids[] = {{-21, IDC_HAND}, {-11, IDC_WAIT},    {-3, IDC_CROSS},
                                                    {-4, IDC_IBEAM}, {-22, IDC_SIZEALL}, {0, nullptr}};
  LPCWSTR id = reinterpret_cast<LPCWSTR>(IDC_ARROW);
  for (const auto& [value, system] : Ids)
    if (value == cursor) id = static_cast<LPCWSTR>(system);
  OverrideCursor() = cursor == -1 ? nullptr : id ? LoadCursorW(nullptr, id) : nullptr;
  if (cursor == -1) {
    SetCursor(nullptr);
    return;
  }
  SetCursor(OverrideCursor() ? OverrideCursor() : LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW)));
}

void SetKeyFilter(std::function<bool(unsigned, unsigned, TWindow)> filter) { KeyFilter() = std::move(filter); }

bool HandleMessage() {
  MSG message;
  if (!PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) return false;
  if ((message.message == WM_KEYDOWN || message.message == WM_SYSKEYDOWN) && KeyFilter()) {
    unsigned shift = (GetKeyState(VK_SHIFT) < 0 ? 1u : 0u) | (GetKeyState(VK_MENU) < 0 ? 2u : 0u) |
                     (GetKeyState(VK_CONTROL) < 0 ? 4u : 0u);
    bool taken = false;
    Safely([&] { taken = KeyFilter()(static_cast<unsigned>(message.wParam), shift, Of(message.hwnd)); });
    if (taken) return true;
  }
  TranslateMessage(&message);
  DispatchMessageW(&message);
  return true;
}

void WaitForMessage() {
  TellWaiting(true);
  WaitMessage();
  TellWaiting(false);
}

void SetWaitObserver(std::function<void(bool waiting)> observer) { WaitObserver() = std::move(observer); }

void ShowWaitCursor(bool show) {
  GWaitCursorShown = show;
  if (show) {
    // Sharing the program thread's input state, this thread's cursor is
    // the one its windows show; a thread needs a message queue to share.
    const DWORD self = GetCurrentThreadId();
    MSG message;
    PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE);
    if (self != GProgramThread && AttachThreadInput(self, GProgramThread, TRUE)) GAttachedThread = self;
    GCursorBeforeWait = SetCursor(LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_WAIT)));
    return;
  }
  if (const DWORD attached = GAttachedThread.exchange(0)) AttachThreadInput(attached, GProgramThread, FALSE);
  // The cursor of before, and the window under the pointer sets its own.
  SetCursor(GCursorBeforeWait.exchange(nullptr));
  POINT at;
  GetCursorPos(&at);
  HWND under = WindowFromPoint(at);
  if (!under || GetWindowThreadProcessId(under, nullptr) != GetCurrentThreadId()) return;
  const LRESULT hit = SendMessageW(under, WM_NCHITTEST, 0, MAKELPARAM(at.x, at.y));
  SendMessageW(under, WM_SETCURSOR, reinterpret_cast<WPARAM>(under), MAKELPARAM(hit, WM_MOUSEMOVE));
}
void PostWake() { PostThreadMessageW(GetCurrentThreadId(), WM_NULL, 0, 0); }

namespace {

std::map<UINT_PTR, std::function<void()>>& Timers() {
  static std::map<UINT_PTR, std::function<void()>> timers;
  return timers;
}

void CALLBACK TimerTick(HWND, UINT, UINT_PTR id, DWORD) {
  auto found = Timers().find(id);
  if (found == Timers().end()) return;
  // A copy: the tick may stop its own timer.
  std::function<void()> tick = found->second;
  Safely([&] { tick(); });
}

}  // namespace

uintptr_t StartTimer(unsigned milliseconds, std::function<void()> tick) {
  UINT_PTR id = SetTimer(nullptr, 0, std::max(milliseconds, 1u), TimerTick);
  if (id) Timers()[id] = std::move(tick);
  return id;
}

void StopTimer(uintptr_t timer) {
  if (!timer) return;
  KillTimer(nullptr, timer);
  Timers().erase(timer);
}

uint32_t SystemColor(int index) { return GetSysColor(index); }

std::function<void()>& ColorChangeHandler() {
  static std::function<void()> handler;
  return handler;
}

void SetColorChangeHandler(std::function<void()> handler) { ColorChangeHandler() = std::move(handler); }

int ScreenPixelsPerInch() {
  HDC dc = GetDC(nullptr);
  int dpi = GetDeviceCaps(dc, LOGPIXELSY);
  ReleaseDC(nullptr, dc);
  return dpi > 0 ? dpi : 96;
}

TGeometry ScreenSize() { return TGeometry{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)}; }

int ShowMessageBox(TWindow owner, const std::string& text, const std::string& caption, unsigned flags) {
  ReleaseMouse();
  return WaitingForTheUser(
      [&] { return MessageBoxW(Hwnd(owner), WideText(text).c_str(), WideText(caption).c_str(), flags | MB_TASKMODAL); });
}

namespace {

HMENU BuildMenu(const std::vector<TMenuEntry>& entries) {
  HMENU menu = CreatePopupMenu();
  for (const TMenuEntry& entry : entries) {
    if (entry.Text == "-") {
      AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
      continue;
    }
    UINT flags = MF_STRING | (entry.Enabled ? MF_ENABLED : MF_GRAYED) | (entry.Checked ? MF_CHECKED : MF_UNCHECKED);
    std::wstring text = WideText(entry.Text);
    if (!entry.Children.empty())
      AppendMenuW(menu, flags | MF_POPUP, reinterpret_cast<UINT_PTR>(BuildMenu(entry.Children)), text.c_str());
    else
      AppendMenuW(menu, flags, entry.Id, text.c_str());
  }
  return menu;
}

bool& Tracking() {
  static bool tracking = false;
  return tracking;
}

}  // namespace

unsigned TrackMenu(TWindow owner, const std::vector<TMenuEntry>& entries, int x, int y) {
  ReleaseMouse();
  HMENU menu = BuildMenu(entries);
  HWND window = owner ? Hwnd(owner) : Parking();
  // The owner must be the foreground window, or the menu does not close
  // when the user clicks elsewhere.
  SetForegroundWindow(window);
  Tracking() = true;
  unsigned chosen = static_cast<unsigned>(WaitingForTheUser([&] {
    return TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_LEFTALIGN | TPM_TOPALIGN, x, y, 0, window, nullptr);
  }));
  Tracking() = false;
  PostMessageW(window, WM_NULL, 0, 0);
  DestroyMenu(menu);
  return chosen;
}

TWindow TrackedMenuWindow() {
  if (!Tracking()) return 0;
  HWND menu = FindWindowW(L"#32768", nullptr);
  return menu && IsWindowVisible(menu) ? Of(menu) : 0;
}

std::optional<TFileDialogResult> RunFileDialog(TWindow owner, const TFileDialogRequest& request) {
  std::wstring filter;
  for (const auto& [description, patterns] : request.Filters) {
    filter += WideText(description);
    filter.push_back(L'\0');
    filter += WideText(patterns);
    filter.push_back(L'\0');
  }
  filter.push_back(L'\0');
  std::wstring name = WideText(request.FileName);
  for (wchar_t& c : name)
    if (c == L'/') c = L'\\';
  std::vector<wchar_t> buffer(32768, L'\0');
  std::copy_n(name.begin(), std::min(name.size(), buffer.size() - 1), buffer.begin());
  std::wstring title = WideText(request.Title), dir = WideText(request.InitialDir), ext = WideText(request.DefaultExt);
  OPENFILENAMEW dialog{};
  dialog.lStructSize = sizeof(dialog);
  dialog.hwndOwner = Hwnd(owner);
  dialog.lpstrFilter = request.Filters.empty() ? nullptr : filter.c_str();
  dialog.nFilterIndex = static_cast<DWORD>(std::max(request.FilterIndex, 1));
  dialog.lpstrFile = buffer.data();
  dialog.nMaxFile = static_cast<DWORD>(buffer.size());
  dialog.lpstrTitle = title.empty() ? nullptr : title.c_str();
  dialog.lpstrInitialDir = dir.empty() ? nullptr : dir.c_str();
  dialog.lpstrDefExt = ext.empty() ? nullptr : ext.c_str();
  // Any name is taken, also one of a file that does not exist: the command
  // that asked reports what it cannot open. The system appends the
  // extension before it asks about an existing file.
  dialog.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_ENABLESIZING;
  if (request.ConfirmOverwrite) dialog.Flags |= OFN_OVERWRITEPROMPT;
  ReleaseMouse();
  BOOL chosen = WaitingForTheUser([&] { return request.Save ? GetSaveFileNameW(&dialog) : GetOpenFileNameW(&dialog); });
  if (!chosen) return std::nullopt;
  return TFileDialogResult{Utf8Text(buffer.data()), static_cast<int>(dialog.nFilterIndex)};
}
}  // namespace ostrane::win32

namespace ostrane::win32 {

void StartWindowSession() {
  // Ostrane.exe's manifest makes it per-monitor aware; a program without
  // one (the tests) takes the system's dpi as it is.
  SetProcessDPIAware();
  GProgramThread = GetCurrentThreadId();
  RegisterClasses();
}

}  // namespace ostrane::win32
