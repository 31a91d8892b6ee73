// Files, folders and the user's folders on POSIX systems; the pictures
// folder as the desktop's user-dirs file names it.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>

#include "Exceptions.h"
#include "FileSystem.h"
#include "Format.h"

bool CreateNewFile(const std::string& fileName) {
  int handle = ::open(fileName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (handle >= 0) {
    ::close(handle);
    return true;
  }
  if (errno == EEXIST) return false;
  throw EFCreateError(Format(RtlText::SFCreateError, {fileName}));
}

bool RemoveFile(const std::string& fileName) { return ::unlink(fileName.c_str()) == 0; }

bool FolderExists(const std::string& folder) {
  struct stat info {};
  return ::stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool FileExists(const std::string& fileName) {
  struct stat info {};
  return ::lstat(fileName.c_str(), &info) == 0;
}

std::string FolderOf(const std::string& fileName) {
  size_t slash = fileName.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : fileName.substr(0, slash);
}

std::string HomeFolder() {
  const char* home = std::getenv("HOME");
  return home && *home ? home : "";
}

namespace {

// XDG_PICTURES_DIR="$HOME/Pictures" from the user-dirs file: a quoted
// value, absolute or starting with $HOME/.
std::string UserDirsPictures(const std::string& home) {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  std::string folder = config && *config == '/' ? config : home + "/.config";
  std::ifstream file(folder + "/user-dirs.dirs");
  const std::string key = "XDG_PICTURES_DIR=\"";
  for (std::string line; std::getline(file, line);) {
    if (!line.starts_with(key) || !line.ends_with('"')) continue;
    std::string value = line.substr(key.size(), line.size() - key.size() - 1);
    if (value.starts_with("$HOME/")) return home + value.substr(5);
    if (value.starts_with('/')) return value;
  }
  return home.empty() ? "" : home + "/Pictures";
}

}  // namespace

std::string PicturesFolder() {
  std::string folder = UserDirsPictures(HomeFolder());
  return !folder.empty() && FolderExists(folder) ? folder : "";
}

std::tm LocalTime(std::time_t t) {
  std::tm result{};
  ::localtime_r(&t, &result);
  return result;
}
