#pragma once
// The temporary file of a safe save, in the folder of the file it replaces.
// One implementation per system: TemporaryFilePosix.cpp (unnamed where the
// file system allows, then linked and renamed), TemporaryFileWin.cpp
// (ReplaceFileW and MoveFileExW, written through).

#include <memory>
#include <string>

#include "platform/base/Exceptions.h"
#include "platform/base/Format.h"
#include "platform/base/Streams.h"

[[noreturn]] inline void CannotCreateFile(const std::string& shownName) {
  throw EFCreateError(Format(RtlText::SFCreateError, {shownName}));
}

// The file a link names, where the system has links to follow; else the
// name itself.
std::string ResolveLink(const std::string& fileName);

class TTemporaryFile {
 public:
  // Made empty beside target; EFCreateError naming shownName when the
  // target is a folder or may not be written, or no file can be made there.
  TTemporaryFile(const std::string& target, const std::string& shownName);
  // Removes the file unless it was committed.
  ~TTemporaryFile();
  TTemporaryFile(const TTemporaryFile&) = delete;
  TTemporaryFile& operator=(const TTemporaryFile&) = delete;

  // A stream of its own over the file.
  std::unique_ptr<TFileStream> Open() const;
  // Puts the file in the target's place in one step, or EFCreateError and
  // the target as it was.
  void Commit();

 private:
  std::string FTarget;
  std::string FShownName;
  std::string FPrefix;
  std::string FName;  // set while the file has a name of its own
  intptr_t FHandle = -1;
};
