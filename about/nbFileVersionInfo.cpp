#include "about/nbFileVersionInfo.h"

#include "platform/base/Memory.h"
#include "platform/controls/Forms.h"
#include "platform/resources/ResourceFile.h"
#include "platform/resources/VersionInfo.h"

namespace {

std::unique_ptr<Tnb_File_Version_Info> GVersionInfo;

// U.S. English with the Windows Latin 1 code page, fixed rather than taken
// from the resource's translation list.
constexpr const char* StringTablePath = "StringFileInfo\\040904E4\\";

// Without the application object (the command line) the running file itself.
std::string ApplicationExeName() { return Application ? Application->ExeName() : ExecutableFileName(); }

}  // namespace

Tnb_File_Version_Info::Tnb_File_Version_Info() : Tnb_File_Version_Info(ApplicationExeName()) {}

Tnb_File_Version_Info::Tnb_File_Version_Info(const std::string& exePath) {
  DWORD handle = 0;
  const DWORD size = GetFileVersionInfoSizeA(exePath.c_str(), &handle);
  if (size == 0) return;
  TZeroedBlock buffer = AllocateZeroed(size);
  GetFileVersionInfoA(exePath.c_str(), 0, size, buffer.get());
  const std::pair<const char*, std::string*> fields[] = {
      {"CompanyName", &FCompanyName},           {"FileDescription", &FFileDescription},
      {"FileVersion", &FFileVersion},           {"InternalName", &FInternalName},
      {"LegalCopyright", &FLegalCopyright},     {"LegalTradeMarks", &FLegalTradeMarks},
      {"OriginalFileName", &FOriginalFileName}, {"ProductName", &FProductName},
      {"ProductVersion", &FProductVersion},     {"Comments", &FComments},
  };
  for (const auto& [key, field] : fields) {
    void* value = nullptr;
    UINT length = 0;
    const std::string subBlock = std::string(StringTablePath) + key;
    if (VerQueryValueA(buffer.get(), subBlock.c_str(), &value, &length)) *field = static_cast<const char*>(value);
  }
}

Tnb_File_Version_Info& GetVersionInfo() {
  if (!GVersionInfo) GVersionInfo = std::make_unique<Tnb_File_Version_Info>();
  return *GVersionInfo;
}

void FinalizeVersionInfo() { GVersionInfo.reset(); }
