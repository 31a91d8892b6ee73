// The open and save dialogs on the system's common dialogs.

#include "platform/controls/Dialogs.h"
#include "platform/controls/win32/Win32Bridge.h"

namespace w32 = ostrane::win32;

bool TOpenDialog::ExecuteDialog(bool save, bool confirmOverwrite) {
  std::vector<TFileFilter> filters = ParseFileFilter(FFilter);
  w32::TFileDialogRequest request;
  request.Save = save;
  request.ConfirmOverwrite = confirmOverwrite;
  request.Title = FTitle;
  request.InitialDir = FInitialDir;
  request.FileName = FFileName;
  request.FilterIndex = FFilterIndex;
  request.DefaultExt = FDefaultExt;
  for (const TFileFilter& filter : filters) {
    std::string patterns;
    for (const std::string& pattern : filter.Patterns) patterns += (patterns.empty() ? "" : ";") + pattern;
    request.Filters.emplace_back(filter.Description, patterns);
  }
  ostrane::controls::ReleaseMouseCapture();
  std::optional<w32::TFileDialogResult> result = w32::RunFileDialog(ostrane::controls::DialogOwner(), request);
  if (!result) return false;
  FFilterIndex = result->FilterIndex;
  FFileName = WithDefaultExtension(result->FileName, AppendedExtension(filters, FFilterIndex, FDefaultExt));
  return true;
}
