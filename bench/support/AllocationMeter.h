#pragma once
// Peak heap bytes while a piece of code runs: malloc and its kin are
// wrapped in the bench executable (glibc lets a program's own definitions
// win), counting every live block by its usable size. One meter at a time.

#include <cstdint>

class TAllocationMeter {
 public:
  TAllocationMeter();
  ~TAllocationMeter();
  TAllocationMeter(const TAllocationMeter&) = delete;
  TAllocationMeter& operator=(const TAllocationMeter&) = delete;
  // The most bytes live at once since construction, counted from the bytes
  // live then.
  uint64_t PeakBytes() const;
};
