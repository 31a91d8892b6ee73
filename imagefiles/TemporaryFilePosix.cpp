// The temporary file of a save on POSIX. It is written without a name where
// the file system allows (O_TMPFILE), so that a save cut short, by a kill as
// well, leaves nothing behind; it gets a name only when complete, just
// before it is renamed over the target. Elsewhere it is a named file beside
// the target, removed unless committed.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <random>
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
  std::string folder = slash == std::string::npos ? "." : target.substr(0, slash + 1);
  FPrefix = (slash == std::string::npos ? "" : folder) + "." +
            (slash == std::string::npos ? target : target.substr(slash + 1)).substr(0, MaxTemporaryBase) + ".";
  FHandle = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (FHandle < 0 && errno != EOPNOTSUPP && errno != EISDIR) CannotCreateFile(shownName);
  if (FHandle < 0) {
    std::string pattern = FPrefix + "XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    FHandle = ::mkstemp(name.data());
    if (FHandle < 0) CannotCreateFile(FShownName);
    FName = name.data();
  }
  ::fchmod(static_cast<int>(FHandle), exists ? (info.st_mode & 07777) : NewFileMode());
}

TTemporaryFile::~TTemporaryFile() {
  if (!FName.empty()) ::unlink(FName.c_str());
  if (FHandle >= 0) ::close(static_cast<int>(FHandle));
}

std::unique_ptr<TFileStream> TTemporaryFile::Open() const {
  int handle = ::fcntl(static_cast<int>(FHandle), F_DUPFD_CLOEXEC, 0);
  if (handle < 0) CannotCreateFile(FShownName);
  return std::make_unique<TFileStream>(handle, FShownName);
}

void TTemporaryFile::Commit() {
  if (FName.empty()) {
    // Names the unnamed file beside the target under a name nobody holds
    // (linkat takes no pattern, so names are drawn until one is free).
    const int fd = static_cast<int>(FHandle);
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    std::random_device draw;
    for (int attempt = 0; attempt < 100 && FName.empty(); ++attempt) {
      std::string name = FPrefix + std::to_string(draw() % 1000000);
      if (::linkat(fd, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0 ||
          ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0)
        FName = name;
      else if (errno != EEXIST)
        break;
    }
    if (FName.empty()) CannotCreateFile(FShownName);
  }
  if (::rename(FName.c_str(), FTarget.c_str()) != 0) CannotCreateFile(FShownName);
  FName.clear();
}
