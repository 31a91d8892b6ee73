#pragma once
// The program's arguments, without the program's own name, as UTF-8
// whatever the system handed to main.

#include <string>
#include <vector>

std::vector<std::string> ProgramArguments(int argc, char** argv);
