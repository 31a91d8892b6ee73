#pragma once
// The subcommands of pngtool: each takes the arguments after its name and
// returns the process exit code.

#include <string>
#include <vector>

using TArguments = std::vector<std::string>;

// decode IN.png OUT.pam: loads with TPNGObject, prints the header on one
// line and writes the pixels as an RGB_ALPHA PAM file, top row first.
int DecodeCommand(const TArguments& args);
// encode IN.bmp OUT.png: a BMP file through TBitmap and CopyFrom, saved as
// the Save command saves.
int EncodeCommand(const TArguments& args);
// reencode IN.png OUT.png: loads and saves again.
int ReencodeCommand(const TArguments& args);
// draw IN.png OUT.bmp: loads, draws onto a white bitmap of its size as the
// Open command does and saves that as BMP.
int DrawCommand(const TArguments& args);
