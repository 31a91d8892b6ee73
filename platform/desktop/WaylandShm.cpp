#include "platform/desktop/WaylandShm.h"

#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

TShmBuffer::TShmBuffer(wl_shm* shm, uint32_t format, int width, int height, int stride)
    : FSize(size_t(stride) * height) {
  int fd = memfd_create("ostrane-shm", MFD_CLOEXEC);
  if (fd < 0) return;
  if (ftruncate(fd, static_cast<off_t>(FSize)) == 0) {
    void* data = mmap(nullptr, FSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (data != MAP_FAILED) {
      FData = static_cast<uint8_t*>(data);
      wl_shm_pool* pool = wl_shm_create_pool(shm, fd, static_cast<int32_t>(FSize));
      FBuffer = wl_shm_pool_create_buffer(pool, 0, width, height, stride, format);
      wl_shm_pool_destroy(pool);
    }
  }
  close(fd);
  static const wl_buffer_listener listener{
      [](void* data, wl_buffer*) { static_cast<TShmBuffer*>(data)->Busy = false; }};
  if (FBuffer) wl_buffer_add_listener(FBuffer, &listener, this);
}

TShmBuffer::~TShmBuffer() {
  if (FBuffer) wl_buffer_destroy(FBuffer);
  if (FData) munmap(FData, FSize);
}
