#pragma once
// The open and save dialogs: the toolkit's own file dialog (not the
// desktop's native one, so every desktop shows the same dialog), filled from
// the platform's filter string "description|pattern;pattern|...".

#include <string>
#include <vector>

#include "platform/controls/Classes.h"

// One filter of a filter string.
struct TFileFilter {
  std::string Description;
  std::vector<std::string> Patterns;  // "*.png", ...
};

// "description|patterns|description|patterns..." into filters; a trailing
// description without patterns is dropped.
std::vector<TFileFilter> ParseFileFilter(const std::string& filter);
// The filter as the toolkit writes it: "Description (*.a *.b)".
std::string ToolkitFilter(const TFileFilter& filter);
// The extension (without the dot) a name typed without one receives: the
// extension of the chosen filter's first pattern when that names one
// ("*.png" gives "png"), otherwise the default extension.
std::string AppendedExtension(const std::vector<TFileFilter>& filters, int filterIndex, const std::string& defaultExt);
// The name with "." and the extension appended when its last path
// component has no dot (and the extension is not empty).
std::string WithDefaultExtension(const std::string& fileName, const std::string& extension);

class TOpenDialog : public TComponent {
  OSTRANE_CLASS(TOpenDialog, TComponent)
 public:
  explicit TOpenDialog(TComponent* owner);
  ~TOpenDialog() override;

  // Shows the dialog modally; false when the user cancels. On true
  // FileName holds the chosen file (the extension appended when typed
  // without one) and FilterIndex the filter then chosen.
  virtual bool Execute();

  const std::string& DefaultExt() const { return FDefaultExt; }
  void SetDefaultExt(const std::string& ext) { FDefaultExt = ext; }
  const std::string& Filter() const { return FFilter; }
  void SetFilter(const std::string& filter) { FFilter = filter; }
  // 1-based; the first filter is selected by default.
  int FilterIndex() const { return FFilterIndex; }
  void SetFilterIndex(int index) { FFilterIndex = index; }
  const std::string& FileName() const { return FFileName; }
  void SetFileName(const std::string& name) { FFileName = name; }
  const std::string& InitialDir() const { return FInitialDir; }
  void SetInitialDir(const std::string& dir) { FInitialDir = dir; }
  const std::string& Title() const { return FTitle; }
  void SetTitle(const std::string& title) { FTitle = title; }

 protected:
  // Runs the toolkit dialog, saving or opening; with confirmOverwrite the
  // dialog asks before it returns the name of an existing file.
  bool ExecuteDialog(bool save, bool confirmOverwrite = false);

 private:
  std::string FDefaultExt;
  std::string FFilter;
  int FFilterIndex = 1;
  std::string FFileName;
  std::string FInitialDir;
  std::string FTitle;
};

// Asks for a name to save under. With OverwritePrompt the platform's own
// question comes first when the name, its appended extension included, is
// that of an existing file: "No" takes the user back to the dialog.
class TSaveDialog : public TOpenDialog {
  OSTRANE_CLASS(TSaveDialog, TOpenDialog)
 public:
  explicit TSaveDialog(TComponent* owner);
  bool Execute() override;

  bool OverwritePrompt() const { return FOverwritePrompt; }
  void SetOverwritePrompt(bool value) { FOverwritePrompt = value; }

 private:
  bool FOverwritePrompt = false;
};
