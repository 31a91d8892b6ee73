#pragma once
// The version strings of the running executable, read once from its version
// resource (string table 040904E4) and kept for the About box.

#include <memory>
#include <string>

#include "platform/base/ClassInfo.h"

class Tnb_File_Version_Info : public TObject {
  OSTRANE_CLASS(Tnb_File_Version_Info, TObject)
 public:
  // The application's executable.
  Tnb_File_Version_Info();
  // The executable at that path.
  explicit Tnb_File_Version_Info(const std::string& exePath);

  const std::string& CompanyName() const { return FCompanyName; }
  const std::string& FileDescription() const { return FFileDescription; }
  const std::string& FileVersion() const { return FFileVersion; }
  const std::string& InternalName() const { return FInternalName; }
  const std::string& LegalCopyright() const { return FLegalCopyright; }
  const std::string& LegalTradeMarks() const { return FLegalTradeMarks; }
  const std::string& OriginalFileName() const { return FOriginalFileName; }
  const std::string& ProductName() const { return FProductName; }
  const std::string& ProductVersion() const { return FProductVersion; }
  const std::string& Comments() const { return FComments; }

 private:
  std::string FCompanyName;
  std::string FFileDescription;
  std::string FFileVersion;
  std::string FInternalName;
  std::string FLegalCopyright;
  std::string FLegalTradeMarks;
  std::string FOriginalFileName;
  std::string FProductName;
  std::string FProductVersion;
  std::string FComments;
};

// The single instance, created on the first call.
Tnb_File_Version_Info& GetVersionInfo();
// Releases the single instance at program end (the unit's finalisation).
void FinalizeVersionInfo();
