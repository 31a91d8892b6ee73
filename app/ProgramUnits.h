#pragma once
// The program's units, started in dependency order and stopped in reverse:
// the picture formats, the PNG codec, the clipboard's image format, the
// components and the form descriptions.

class TProgramUnits {
 public:
  TProgramUnits();
  ~TProgramUnits();
  TProgramUnits(const TProgramUnits&) = delete;
  TProgramUnits& operator=(const TProgramUnits&) = delete;
};
