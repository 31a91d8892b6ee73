#pragma once
// Shared memory that a Wayland compositor reads from or copies into, as one
// buffer; released with the object.

#include <cstddef>
#include <cstdint>

struct wl_shm;
struct wl_buffer;

class TShmBuffer {
 public:
  // Buffer() is null when the memory could not be had.
  TShmBuffer(wl_shm* shm, uint32_t format, int width, int height, int stride);
  ~TShmBuffer();
  TShmBuffer(const TShmBuffer&) = delete;
  TShmBuffer& operator=(const TShmBuffer&) = delete;
  wl_buffer* Buffer() const { return FBuffer; }
  uint8_t* Data() const { return FData; }
  // Whether the compositor still reads it (between attach and release).
  bool Busy = false;

 private:
  size_t FSize;
  uint8_t* FData = nullptr;
  wl_buffer* FBuffer = nullptr;
};
