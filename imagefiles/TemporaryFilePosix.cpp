#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "imagefiles/TemporaryFile.h"

namespace {

mode_t NewFileMode() {
  mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

// Room for the dot and the random suffix within a 255-byte file name.
constexpr size_t MaxTemporaryBase = 200;

}  // namespace

// A link is replaced in the file it names, not by a file of its own.
std::string ResolveLink(const std::string& fileName) {
  struct stat info {};
  if (::lstat(fileName.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return fileName;
  std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(fileName.c_str(), nullptr), &std::free);
  return resolved ? std::string(resolved.get()) : fileName;
}

TTemporaryFile::TTemporaryFile(const std::string& target, const std::string& shownName)
    : FTarget(target), FShownName(shownName) {
  struct stat info {};
  bool exists = ::stat(target.c_str(), &info) == 0;
  // Replacing by rename must not get round what writing in place forbids.
  if (exists && (S_ISDIR(info.st_mode) || ::access(target.c_str(), W_OK) != 0)) CannotCreateFile(shownName);
  size_t slash = target.rfind('/');
  std::string folder = slash == std::string::npos ? "" : target.substr(0, slash + 1);
  std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
  // Short enough for the longest name the folder takes.
  std::string pattern = folder + "." + base.substr(0, MaxTemporaryBase) + ".XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  int fd = ::mkstemp(name.data());
  if (fd < 0) CannotCreateFile(shownName);
  FName = name.data();
  ::fchmod(fd, exists ? (info.st_mode & 07777) : NewFileMode());
  ::close(fd);
}

TTemporaryFile::~TTemporaryFile() {
  if (!FName.empty()) ::unlink(FName.c_str());
}

void TTemporaryFile::Commit() {
  if (::rename(FName.c_str(), FTarget.c_str()) != 0) CannotCreateFile(FShownName);
  FName.clear();
}
