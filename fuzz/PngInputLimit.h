#pragma once
// Every header reaches the codec, which refuses what the data cannot hold
// or what is too large before allocating. What a fuzz target does with an
// image once it is loaded (drawing it, writing it again) is skipped for
// images above a budget: legal, but slow enough to pass for a hang.

#include <cstdint>

#include "png/PngObject.h"

inline bool TooCostlyToExercise(const TPNGObject& png, uint64_t pixels) {
  return png.HasHeader() && uint64_t(png.ImageWidth()) * uint64_t(png.ImageHeight()) > pixels;
}
