// Asks the system about another program's windows, for the tests of
// Ostrane.exe (never through the functions under test):
//   probe texts TITLE   the texts of the top-level's child windows, one a line
//   probe size TITLE    the top-level's outer width and height
//   probe state TITLE   normal, minimized or maximized
//   probe maximize TITLE, probe restore TITLE   ShowWindow with SW_MAXIMIZE
//                       or SW_RESTORE
//   probe child TITLE TEXT  the screen point at the middle of the child
//                           window with that text
//   probe point TITLE X Y   the screen point of a point of the client area
//   probe owner TITLE       the title of the top-level's owner
//   probe awareness TITLE   the dpi awareness of the top-level's program:
//                           0 none, 1 the system's, 2 per monitor
//   probe console [none] PROGRAM ARGS...  runs the program with no standard
//       handles given, in a console of the probe's own (as a start from
//       cmd.exe without redirection) or with none anywhere (as a start from
//       Explorer), and prints the console's text and the exit status
//   probe origins TITLE     the top-left corner of every shown top-level
//                           with that title, one a line
//   probe client TITLE      the top-level's client width and height
//   probe childrect TITLE TEXT  the rectangle (left top right bottom) of the
//                           child window with that text in the client area
//   probe view TITLE        the image view (a control inside a control of
//                           the top-level): its panel's and its own rectangle
//                           in the top-level's client area, the screen point
//                           of its client area's corner and that area's size
// A top-level is found by its exact title; exit status 1 when none is shown.

#include <windows.h>

#include <cstdio>
#include <string>

namespace {

std::string Utf8(const std::wstring& text) {
  int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), out.data(), size, nullptr, nullptr);
  return out;
}

std::wstring TextOf(HWND window) {
  wchar_t text[1024] = {};
  GetWindowTextW(window, text, 1024);
  return text;
}

// A command line the program splits back into these arguments.
std::wstring Quoted(const std::wstring& argument) {
  std::wstring quoted = L"\"";
  size_t slashes = 0;
  for (wchar_t c : argument) {
    if (c == L'\\') {
      ++slashes;
      continue;
    }
    quoted.append(c == L'"' ? slashes * 2 + 1 : slashes, L'\\');
    slashes = 0;
    quoted.push_back(c);
  }
  quoted.append(slashes * 2, L'\\');
  return quoted + L"\"";
}

std::string ConsoleText() {
  HANDLE console = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               OPEN_EXISTING, 0, nullptr);
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (console == INVALID_HANDLE_VALUE || !GetConsoleScreenBufferInfo(console, &info)) return "(no console)\n";
  std::string text;
  for (SHORT row = 0; row <= info.dwCursorPosition.Y; ++row) {
    std::wstring line(static_cast<size_t>(info.dwSize.X), L' ');
    DWORD read = 0;
    ReadConsoleOutputCharacterW(console, line.data(), info.dwSize.X, COORD{0, row}, &read);
    line.resize(read);
    while (!line.empty() && line.back() == L' ') line.pop_back();
    text += Utf8(line) + "\n";
  }
  CloseHandle(console);
  return text;
}

int RunInConsole(int argc, wchar_t** argv) {
  int first = 2;
  const bool none = first < argc && std::wstring(argv[first]) == L"none";
  if (none) ++first;
  if (first >= argc) return 2;
  std::wstring commandLine;
  for (int i = first; i < argc; ++i) commandLine += (i > first ? L" " : L"") + Quoted(argv[i]);
  FreeConsole();
  if (!none && !AllocConsole()) return 3;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, none ? DETACHED_PROCESS : 0, nullptr,
                      nullptr, &startup, &process))
    return 4;
  WaitForSingleObject(process.hProcess, 60000);
  DWORD status = 259;
  GetExitCodeProcess(process.hProcess, &status);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  std::printf("%sexit %lu\n", none ? "" : ConsoleText().c_str(), status);
  return 0;
}

}  // namespace

struct TFind {
  std::wstring Text;
  HWND Found = nullptr;
};

int wmain(int argc, wchar_t** argv) {
  if (argc < 3) return 2;
  const std::wstring command = argv[1];
  if (command == L"console") return RunInConsole(argc, argv);
  if (command == L"origins") {
    TFind find{argv[2]};
    EnumWindows(
        [](HWND window, LPARAM data) -> BOOL {
          RECT r;
          if (IsWindowVisible(window) && TextOf(window) == reinterpret_cast<TFind*>(data)->Text &&
              GetWindowRect(window, &r))
            std::printf("%ld %ld\n", r.left, r.top);
          return TRUE;
        },
        reinterpret_cast<LPARAM>(&find));
    return 0;
  }
  HWND top = FindWindowW(nullptr, argv[2]);
  if (!top || !IsWindowVisible(top)) return 1;
  if (command == L"size") {
    RECT r;
    GetWindowRect(top, &r);
    std::printf("%ld %ld\n", r.right - r.left, r.bottom - r.top);
    return 0;
  }
  if (command == L"client") {
    RECT r;
    GetClientRect(top, &r);
    std::printf("%ld %ld\n", r.right, r.bottom);
    return 0;
  }
  if (command == L"view") {
    struct TView {
      HWND Top;
      HWND Found = nullptr;
    } view{top};
    EnumChildWindows(
        top,
        [](HWND child, LPARAM data) -> BOOL {
          auto& v = *reinterpret_cast<TView*>(data);
          wchar_t name[64] = {};
          GetClassNameW(child, name, 64);
          if (IsWindowVisible(child) && std::wstring(name) == L"OstraneControl" && GetParent(child) != v.Top &&
              GetParent(GetParent(child)) == v.Top)
            v.Found = child;
          return v.Found ? FALSE : TRUE;
        },
        reinterpret_cast<LPARAM>(&view));
    if (!view.Found) return 1;
    const auto inTop = [&](HWND window) {
      RECT r;
      GetWindowRect(window, &r);
      MapWindowPoints(HWND_DESKTOP, top, reinterpret_cast<POINT*>(&r), 2);
      std::printf("%ld %ld %ld %ld ", r.left, r.top, r.right - r.left, r.bottom - r.top);
    };
    inTop(GetParent(view.Found));
    inTop(view.Found);
    RECT client;
    GetClientRect(view.Found, &client);
    POINT corner{0, 0};
    ClientToScreen(view.Found, &corner);
    std::printf("%ld %ld %ld %ld\n", corner.x, corner.y, client.right, client.bottom);
    return 0;
  }
  if (command == L"awareness") {
    // Windows 10's functions, looked up: the headers are Windows 7's.
    using TContextOf = void*(WINAPI*)(HWND);
    using TAwarenessOf = int(WINAPI*)(void*);
    HMODULE user32 = GetModuleHandleW(L"user32.dll");
    auto contextOf = reinterpret_cast<TContextOf>(GetProcAddress(user32, "GetWindowDpiAwarenessContext"));
    auto awarenessOf = reinterpret_cast<TAwarenessOf>(GetProcAddress(user32, "GetAwarenessFromDpiAwarenessContext"));
    if (!contextOf || !awarenessOf) return 1;
    std::printf("%d\n", awarenessOf(contextOf(top)));
    return 0;
  }
  if (command == L"owner") {
    HWND owner = GetWindow(top, GW_OWNER);
    if (!owner) return 1;
    std::printf("%s\n", Utf8(TextOf(owner)).c_str());
    return 0;
  }
  if (command == L"state") {
    std::printf("%s\n", IsIconic(top) ? "minimized" : IsZoomed(top) ? "maximized" : "normal");
    return 0;
  }
  if (command == L"maximize" || command == L"restore") {
    ShowWindow(top, command == L"maximize" ? SW_MAXIMIZE : SW_RESTORE);
    return 0;
  }
  if (command == L"point" && argc == 5) {
    POINT p{_wtoi(argv[3]), _wtoi(argv[4])};
    ClientToScreen(top, &p);
    std::printf("%ld %ld\n", p.x, p.y);
    return 0;
  }
  if ((command == L"child" || command == L"childrect") && argc == 4) {
    TFind find{argv[3]};
    EnumChildWindows(
        top,
        [](HWND child, LPARAM data) -> BOOL {
          auto& f = *reinterpret_cast<TFind*>(data);
          if (!IsWindowVisible(child) || TextOf(child) != f.Text) return TRUE;
          f.Found = child;
          return FALSE;
        },
        reinterpret_cast<LPARAM>(&find));
    if (!find.Found) return 1;
    RECT r;
    GetWindowRect(find.Found, &r);
    if (command == L"childrect") {
      MapWindowPoints(HWND_DESKTOP, top, reinterpret_cast<POINT*>(&r), 2);
      std::printf("%ld %ld %ld %ld\n", r.left, r.top, r.right, r.bottom);
      return 0;
    }
    std::printf("%ld %ld\n", (r.left + r.right) / 2, (r.top + r.bottom) / 2);
    return 0;
  }
  EnumChildWindows(
      top,
      [](HWND child, LPARAM) -> BOOL {
        if (IsWindowVisible(child)) std::printf("%s\n", Utf8(TextOf(child)).c_str());
        return TRUE;
      },
      0);
  return 0;
}
