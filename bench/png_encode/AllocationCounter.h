#pragma once
// Heap accounting for the encode benchmark: the program's malloc family is
// wrapped so that the peak of live heap bytes during one measured span can
// be read. Spans do not nest; they are for one thread.

#include <cstdint>

namespace bench {

void BeginHeapSpan();
// The largest number of heap bytes live at once since BeginHeapSpan,
// counted from the bytes live when it started.
int64_t EndHeapSpan();

}  // namespace bench
