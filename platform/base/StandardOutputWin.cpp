#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include "platform/base/StandardOutput.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <string_view>

#include "platform/base/Exceptions.h"
#include "platform/base/WideText.h"

namespace {

bool IsConsole(HANDLE handle) {
  DWORD mode = 0;
  return handle && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode);
}

// A console takes UTF-16: its code page may hold few of the text's
// characters.
bool WriteConsoleText(HANDLE console, const void* data, size_t size) {
  const std::wstring text = WideText(std::string_view(static_cast<const char*>(data), size));
  size_t done = 0;
  while (done < text.size()) {
    DWORD written = 0;
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(text.size() - done, 8192));
    if (!WriteConsoleW(console, text.data() + done, chunk, &written, nullptr) || written == 0) return false;
    done += written;
  }
  return true;
}

// Anything else straight to the handle: the C runtime's text mode would
// turn every line feed of an image into two bytes.
bool WriteAll(DWORD which, const void* data, size_t size) {
  HANDLE output = GetStdHandle(which);
  if (IsConsole(output)) return WriteConsoleText(output, data, size);
  const auto* bytes = static_cast<const uint8_t*>(data);
  size_t done = 0;
  while (done < size) {
    DWORD written = 0;
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(size - done, 1 << 20));
    if (!WriteFile(output, bytes + done, chunk, &written, nullptr) || written == 0) return false;
    done += written;
  }
  return true;
}

// A handle the process was given: a file, a pipe, a console. A window
// program started from a console without redirection has none.
bool Given(DWORD which) {
  HANDLE handle = GetStdHandle(which);
  return handle && handle != INVALID_HANDLE_VALUE && GetFileType(handle) != FILE_TYPE_UNKNOWN;
}

}  // namespace

void WriteStandardOutputBytes(const void* data, size_t size) {
  if (!WriteAll(STD_OUTPUT_HANDLE, data, size)) throw EWriteError(RtlText::SWriteError);
}

void WriteStandardErrorBytes(const void* data, size_t size) { WriteAll(STD_ERROR_HANDLE, data, size); }

bool StandardOutputIsTerminal() { return IsConsole(GetStdHandle(STD_OUTPUT_HANDLE)); }

void AttachParentConsole() {
  const bool output = Given(STD_OUTPUT_HANDLE), error = Given(STD_ERROR_HANDLE);
  if (output && error) return;
  // Started from Explorer or a shortcut there is no parent console, and
  // none is made. Wine attaches a window program to its parent's console
  // itself.
  if (!AttachConsole(ATTACH_PARENT_PROCESS) && GetLastError() != ERROR_ACCESS_DENIED) return;
  // The standard handles own it for the rest of the process, as the
  // system's own would.
  HANDLE console = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               OPEN_EXISTING, 0, nullptr);
  if (console == INVALID_HANDLE_VALUE) return;
  if (!output) SetStdHandle(STD_OUTPUT_HANDLE, console);
  if (!error) SetStdHandle(STD_ERROR_HANDLE, console);
}
