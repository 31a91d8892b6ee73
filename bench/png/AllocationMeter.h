#pragma once
// Peak heap bytes while a piece of code runs: malloc and its kin are
// wrapped in the bench executable (glibc lets a program's own definitions
// win), counting every live block by its usable size.

#include <cstdint>

class TAllocationMeter {
 public:
  TAllocationMeter();
  ~TAllocationMeter();
  // Peak of live bytes above the level at construction.
  uint64_t PeakBytes() const;
};
