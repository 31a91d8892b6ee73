#include "imagefiles/SafeSave.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

#include "platform/base/Exceptions.h"
#include "platform/base/Format.h"
#include "platform/base/Streams.h"
#include "platform/graphics/Graphic.h"

namespace {

[[noreturn]] void CannotCreate(const std::string& fileName) {
  throw EFCreateError(Format(RtlText::SFCreateError, {fileName}));
}

// A link is replaced in the file it names, not by a file of its own.
std::string ResolveLink(const std::string& fileName) {
  struct stat info {};
  if (::lstat(fileName.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return fileName;
  std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(fileName.c_str(), nullptr), &std::free);
  return resolved ? std::string(resolved.get()) : fileName;
}

mode_t NewFileMode() {
  mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

// Room for the dot and the random suffix within a 255-byte file name.
constexpr size_t MaxTemporaryBase = 200;

// The temporary file of a save, in the target's folder. It is written
// without a name where the file system allows (O_TMPFILE), so that a save
// cut short, by a kill as well, leaves nothing behind; it gets a name only
// when complete, just before it is renamed over the target. Elsewhere it is
// a named file beside the target, removed unless committed.
class TTemporaryFile {
 public:
  TTemporaryFile(const std::string& target, const std::string& shownName) : FTarget(target), FShownName(shownName) {
    struct stat info {};
    bool exists = ::stat(target.c_str(), &info) == 0;
    // Replacing by rename must not get round what writing in place forbids.
    if (exists && (S_ISDIR(info.st_mode) || ::access(target.c_str(), W_OK) != 0)) CannotCreate(shownName);
    size_t slash = target.rfind('/');
    std::string folder = slash == std::string::npos ? "." : target.substr(0, slash + 1);
    FPrefix = (slash == std::string::npos ? "" : folder) + "." +
              (slash == std::string::npos ? target : target.substr(slash + 1)).substr(0, MaxTemporaryBase) + ".";
    FHandle = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (FHandle < 0 && errno != EOPNOTSUPP && errno != EISDIR) CannotCreate(shownName);
    if (FHandle < 0) CreateNamed();
    ::fchmod(FHandle, exists ? (info.st_mode & 07777) : NewFileMode());
  }
  ~TTemporaryFile() {
    if (!FName.empty()) ::unlink(FName.c_str());
    if (FHandle >= 0) ::close(FHandle);
  }
  TTemporaryFile(const TTemporaryFile&) = delete;
  TTemporaryFile& operator=(const TTemporaryFile&) = delete;

  // A stream of its own over the file.
  std::unique_ptr<TFileStream> Open() const {
    int handle = ::fcntl(FHandle, F_DUPFD_CLOEXEC, 0);
    if (handle < 0) CannotCreate(FShownName);
    return std::make_unique<TFileStream>(handle, FShownName);
  }

  void Commit() {
    if (FName.empty()) LinkUnnamed();
    if (::rename(FName.c_str(), FTarget.c_str()) != 0) CannotCreate(FShownName);
    FName.clear();
  }

 private:
  void CreateNamed() {
    std::string pattern = FPrefix + "XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    FHandle = ::mkstemp(name.data());
    if (FHandle < 0) CannotCreate(FShownName);
    FName = name.data();
  }

  // Names the unnamed file beside the target under a name nobody holds
  // (linkat takes no pattern, so names are drawn until one is free).
  void LinkUnnamed() {
    const std::string self = "/proc/self/fd/" + std::to_string(FHandle);
    std::random_device draw;
    for (int attempt = 0; attempt < 100; ++attempt) {
      std::string name = FPrefix + std::to_string(draw() % 1000000);
      if (::linkat(FHandle, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0 ||
          ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
        FName = name;
        return;
      }
      if (errno != EEXIST) break;
    }
    CannotCreate(FShownName);
  }

  std::string FTarget;
  std::string FShownName;
  std::string FPrefix;
  std::string FName;  // set while the file has a name of its own
  int FHandle = -1;
};

}  // namespace

void SaveGraphicToFile(TGraphic& graphic, const std::string& fileName) {
  if (fileName.empty()) CannotCreate(fileName);
  TTemporaryFile file(ResolveLink(fileName), fileName);
  {
    std::unique_ptr<TFileStream> stream = file.Open();
    graphic.WriteToStream(*stream);
    stream->Flush();
  }
  file.Commit();
}
