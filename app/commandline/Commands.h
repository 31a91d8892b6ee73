#pragma once
// The commands of the command line other than the window: they report on
// standard error and end with the exit statuses of CommandLineErrors.h.

#include <string>
#include <vector>

#include "app/commandline/CommandLine.h"
#include "app/commandline/CommandLineErrors.h"

// Parses the arguments after the program's name. Nothing after printing the
// message and the usage on standard error; the exit status is then 2.
std::optional<TCommandLine> ReadCommandLine(const std::vector<std::string>& arguments);
// Runs help, version, capture or list and returns the exit status.
int RunCommand(const TCommandLine& commandLine);

// For the commands: ECaptureError when no X11 display can be opened.
void RequireDisplay();
// EWriteError when standard output takes not all of it.
void WriteStandardOutput(const std::string& text);
void WriteStandardOutput(const std::vector<uint8_t>& bytes);
