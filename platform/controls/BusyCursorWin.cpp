// The wait cursor's watch on Windows: not yet made; the system shows its
// own wait cursor over a window that stops answering.

#include "platform/controls/BusyCursor.h"

class TBusyCursorWatch::TImpl {};

TBusyCursorWatch::TBusyCursorWatch() = default;
TBusyCursorWatch::~TBusyCursorWatch() = default;
TBusyCursorWatch::THold::THold() = default;
TBusyCursorWatch::THold::~THold() = default;
