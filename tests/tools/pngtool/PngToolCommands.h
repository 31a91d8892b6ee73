#pragma once
// The subcommands of pngtool: each takes the arguments after its name and
// returns the process exit code.

#include <string>
#include <vector>

using TArguments = std::vector<std::string>;

// decode IN.png OUT.pam: loads with TPNGObject, prints the header on one
// line and writes the pixels as an RGB_ALPHA PAM file, top row first.
int DecodeCommand(const TArguments& args);
