#pragma once
// UTF-8 strings of the program to and from the UTF-16 of the Windows API.
// Windows builds only; no system header, so it meets every other header.

#include <string>
#include <string_view>

std::wstring WideText(std::string_view text);
std::string Utf8Text(std::wstring_view text);
// The message of a system error code, without its line break.
std::string SystemErrorText(unsigned long code);
