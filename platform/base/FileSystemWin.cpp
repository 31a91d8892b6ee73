// Files, folders and the user's folders through the wide Windows API.

#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>
#include <shlobj.h>

#include "Exceptions.h"
#include "FileSystem.h"
#include "Format.h"
#include "WideText.h"

bool CreateNewFile(const std::string& fileName) {
  HANDLE h = CreateFileW(WideText(fileName).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                         nullptr);
  if (h != INVALID_HANDLE_VALUE) {
    CloseHandle(h);
    return true;
  }
  DWORD error = GetLastError();
  if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) return false;
  throw EFCreateError(Format(RtlText::SFCreateError, {fileName}));
}

bool RemoveFile(const std::string& fileName) { return DeleteFileW(WideText(fileName).c_str()) != 0; }

bool FolderExists(const std::string& folder) {
  DWORD attributes = GetFileAttributesW(WideText(folder).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool FileExists(const std::string& fileName) {
  return GetFileAttributesW(WideText(fileName).c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::string FolderOf(const std::string& fileName) {
  size_t slash = fileName.find_last_of("\\/");
  if (slash == std::string::npos) return fileName.size() >= 2 && fileName[1] == ':' ? fileName.substr(0, 2) : ".";
  return slash == 0 || (slash == 2 && fileName[1] == ':') ? fileName.substr(0, slash + 1) : fileName.substr(0, slash);
}

namespace {

std::string KnownFolder(REFKNOWNFOLDERID id) {
  PWSTR path = nullptr;
  std::string result;
  if (SUCCEEDED(SHGetKnownFolderPath(id, 0, nullptr, &path))) result = Utf8Text(path);
  CoTaskMemFree(path);
  return result;
}

}  // namespace

std::string HomeFolder() { return KnownFolder(FOLDERID_Profile); }

std::string PicturesFolder() {
  std::string folder = KnownFolder(FOLDERID_Pictures);
  return !folder.empty() && FolderExists(folder) ? folder : "";
}

std::tm LocalTime(std::time_t t) {
  std::tm result{};
  localtime_s(&result, &t);
  return result;
}
