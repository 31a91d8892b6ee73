#pragma once
// Reads blocks of the screen into blue, green, red, zero rows: through a
// shared-memory segment the X server writes into (kept from one read to the
// next: giving its pages back costs more in faults at the next read than
// it saves), or with plain image requests where the server cannot share
// memory with us (a remote display, no MIT-SHM). Large blocks are read in bands, so the memory used beside
// the destination stays small whatever the block's size; shared reads ask
// for the next band before converting one, so the server's copy and ours
// overlap. Internal to the X11 desktop; includes Xlib.

#include <X11/Xlib.h>
#include <X11/extensions/XShm.h>

#include <cstddef>
#include <cstdint>

class TX11ScreenReader {
 public:
  explicit TX11ScreenReader(Display* display);
  ~TX11ScreenReader();
  TX11ScreenReader(const TX11ScreenReader&) = delete;
  TX11ScreenReader& operator=(const TX11ScreenReader&) = delete;

  // Converts the block at (x, y) of the root, which must lie inside it, into
  // rows stride bytes apart (negative: going up in memory). False when the
  // server refused a request; rows already read keep their pixels.
  bool Read(Window root, const XWindowAttributes& rootAttributes, int x, int y, int width, int height, uint8_t* bgrx,
            ptrdiff_t stride);
  // Whether reads go through shared memory (decided on the first read).
  bool Shared() const { return FShared; }

 private:
  bool ReadShared(Window root, const XWindowAttributes& attributes, int x, int y, int width, int height,
                  uint8_t* bgrx, ptrdiff_t stride);
  bool ReadPlain(Window root, const XWindowAttributes& attributes, int x, int y, int width, int height, uint8_t* bgrx,
                 ptrdiff_t stride);
  bool EnsureSegment(size_t bytes);
  void DropSegment();

  Display* FDisplay;
  bool FTried = false;
  bool FShared = false;
  XShmSegmentInfo FSegment{};
  size_t FSegmentBytes = 0;
};

// Bytes of the two bands of a shared read (one of a plain read): small
// enough to stay in the processor's last-level cache between the server's
// write and our conversion, large enough that the requests' round trips do
// not count (a 4K screen took 4.7 ms in 1 MB, 3.1 ms in 4 MB).
inline constexpr size_t kScreenBandBytes = size_t{1} << 22;
