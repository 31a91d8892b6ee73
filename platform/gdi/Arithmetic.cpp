#include <cstdint>
#include <cstdlib>
#include <limits>

#include "platform/gdi/Gdi.h"

int MulDiv(int number, int numerator, int denominator) {
  if (denominator == 0) return -1;
  int64_t product = static_cast<int64_t>(number) * numerator;
  int64_t quotient = product / denominator;
  int64_t remainder = product % denominator;
  // Half away from zero: |remainder| / |denominator| >= 1/2 moves one step
  // further from zero, in the direction of the exact result's sign.
  if (2 * std::llabs(remainder) >= std::llabs(static_cast<int64_t>(denominator))) {
    quotient += ((product < 0) != (denominator < 0)) ? -1 : 1;
  }
  if (quotient > std::numeric_limits<int>::max() || quotient < std::numeric_limits<int>::min()) return -1;
  return static_cast<int>(quotient);
}
