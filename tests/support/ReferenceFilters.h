#pragma once
// The Paeth predictor exactly as the PNG standard (9.4) writes it: the
// reference the codec's shorter form is checked against.

#include <cstdlib>

inline int ReferencePaeth(int a, int b, int c) {
  const int p = a + b - c;
  const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return a;
  if (pb <= pc) return b;
  return c;
}
