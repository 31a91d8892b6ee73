// The program's start and end. Without a command the units start in
// dependency order, the main window is created from its description (and
// shows the file named on the command line) and the message loop runs;
// everything is shut down in reverse order. The commands of the command
// line run on the same units without a window.

#include "app/commandline/Commands.h"
#include "app/Ostrane_frm.h"
#include "app/ProgramUnits.h"
#include "platform/base/ProgramArguments.h"
#include "platform/base/StandardOutput.h"
#include "platform/controls/Forms.h"
#include "platform/resources/ApplicationIcon.h"
#include "platform/resources/ResourceFile.h"

namespace {

int RunWindow(int argc, char** argv, const std::string& fileName) {
  TApplicationScope scope(argc, argv);
  TProgramUnits units;
  int status = 0;
  try {
    Application->Initialize();
    Application->SetTitle("Ostrane");
    SetApplicationIcon(HInstance(), "MAINICON");
    TForm1* Form1 = nullptr;
    Application->CreateForm(Form1);
    if (!fileName.empty()) Form1->OpenStartFile(fileName);
    Application->Run();
  } catch (...) {
    Application->HandleException(Application);
    status = 1;
  }
  // The forms go before the units they use.
  Application->DestroyComponents();
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  AttachParentConsole();
  std::optional<TCommandLine> commandLine = ReadCommandLine(ProgramArguments(argc, argv));
  if (!commandLine) return ExitUsage;
  if (commandLine->Kind == TCommandKind::ckWindow) return RunWindow(argc, argv, commandLine->FileName);
  TProgramUnits units;
  return RunCommand(*commandLine);
}
