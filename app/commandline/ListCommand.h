#pragma once
// "ostrane list": the top-level windows, one a line (id, rectangle, title)
// or as JSON; with --tree their child windows and controls, indented.

#include "app/commandline/CommandLine.h"

int RunListCommand(const TListOptions& options);
