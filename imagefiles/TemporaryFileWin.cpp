// The safe save's temporary file on Windows: made beside the target with a
// name of its own, its data flushed by the stream, then put in the target's
// place by ReplaceFileW (which keeps the target's attributes and security)
// or, for a new file, by MoveFileExW written through. A target another
// program holds without sharing writes is not replaced.

#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include <random>

#include "imagefiles/TemporaryFile.h"
#include "platform/base/WideText.h"

namespace {

// Room for the dot and the random suffix within a 255-unit file name.
constexpr size_t MaxTemporaryBase = 200;

std::wstring RandomSuffix() {
  static constexpr wchar_t kLetters[] = L"abcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device device;
  std::wstring suffix;
  for (int i = 0; i < 6; ++i) suffix += kLetters[device() % (std::size(kLetters) - 1)];
  return suffix;
}

}  // namespace

std::string ResolveLink(const std::string& fileName) { return fileName; }

std::unique_ptr<TFileStream> TTemporaryFile::Open() const {
  try {
    return std::make_unique<TFileStream>(FName, fmOpenReadWrite | fmShareExclusive);
  } catch (const EFOpenError&) {
    CannotCreateFile(FShownName);
  }
}

TTemporaryFile::TTemporaryFile(const std::string& target, const std::string& shownName)
    : FTarget(target), FShownName(shownName) {
  const std::wstring wide = WideText(target);
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)))
    CannotCreateFile(shownName);
  const size_t slash = wide.find_last_of(L"/\\");
  const std::wstring folder = slash == std::wstring::npos ? L"" : wide.substr(0, slash + 1);
  const std::wstring base = slash == std::wstring::npos ? wide : wide.substr(slash + 1);
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::wstring name = folder + L"." + base.substr(0, MaxTemporaryBase) + L"." + RandomSuffix();
    HANDLE file = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      CloseHandle(file);
      FName = Utf8Text(name);
      return;
    }
    if (GetLastError() != ERROR_FILE_EXISTS) break;
  }
  CannotCreateFile(shownName);
}

TTemporaryFile::~TTemporaryFile() {
  if (!FName.empty()) DeleteFileW(WideText(FName).c_str());
}

void TTemporaryFile::Commit() {
  const std::wstring target = WideText(FTarget), temporary = WideText(FName);
  bool done = false;
  if (GetFileAttributesW(target.c_str()) != INVALID_FILE_ATTRIBUTES) {
    done = ReplaceFileW(target.c_str(), temporary.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr,
                        nullptr) != FALSE;
  } else {
    done = MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH) != FALSE;
  }
  if (!done) CannotCreateFile(FShownName);
  FName.clear();
}
