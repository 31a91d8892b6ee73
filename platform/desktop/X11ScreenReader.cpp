#include "platform/desktop/X11ScreenReader.h"

#include <X11/Xutil.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <memory>

#include "platform/desktop/X11ErrorTrap.h"
#include "platform/desktop/X11Pixels.h"

namespace {

struct TImageDeleter {
  void operator()(XImage* image) const {
    if (image) XDestroyImage(image);
  }
};
using TImagePtr = std::unique_ptr<XImage, TImageDeleter>;

// Converts an image read from the screen into blue, green, red, zero rows.
bool ConvertImage(const XImage& image, const Visual& visual, uint8_t* out, ptrdiff_t stride) {
  if (image.format != ZPixmap || image.bits_per_pixel % 8 != 0 || image.bits_per_pixel > 32) return false;
  TX11PixelLayout layout;
  layout.BitsPerPixel = image.bits_per_pixel;
  layout.BytesPerLine = image.bytes_per_line;
  layout.MostSignificantFirst = image.byte_order == MSBFirst;
  layout.RedMask = static_cast<uint32_t>(visual.red_mask);
  layout.GreenMask = static_cast<uint32_t>(visual.green_mask);
  layout.BlueMask = static_cast<uint32_t>(visual.blue_mask);
  ConvertX11Pixels(reinterpret_cast<const uint8_t*>(image.data), image.width, image.height, layout, out, stride);
  return true;
}

// Rows of one band for a block of that size (at most 4 bytes a pixel), at least one.
int BandRows(int width, int height) {
  size_t rowBytes = static_cast<size_t>(width) * 4;
  return static_cast<int>(std::clamp<size_t>(kScreenBandBytes / rowBytes, 1, static_cast<size_t>(height)));
}

}  // namespace

TX11ScreenReader::TX11ScreenReader(Display* display) : FDisplay(display) { FSegment.shmid = -1; }

TX11ScreenReader::~TX11ScreenReader() { DropSegment(); }

bool TX11ScreenReader::Read(Window root, const XWindowAttributes& attributes, int x, int y, int width, int height,
                            uint8_t* bgrx, ptrdiff_t stride) {
  if (width <= 0 || height <= 0 || !attributes.visual) return true;
  if (!FTried) {
    FTried = true;
    FShared = XShmQueryExtension(FDisplay);
  }
  if (FShared && ReadShared(root, attributes, x, y, width, height, bgrx, stride)) return true;
  return ReadPlain(root, attributes, x, y, width, height, bgrx, stride);
}

bool TX11ScreenReader::EnsureSegment(size_t bytes) {
  if (FSegmentBytes >= bytes) return true;
  DropSegment();
  int id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
  if (id < 0) return false;
  void* address = shmat(id, nullptr, 0);
  if (address == reinterpret_cast<void*>(-1)) {
    shmctl(id, IPC_RMID, nullptr);
    return false;
  }
  FSegment.shmid = id;
  FSegment.shmaddr = static_cast<char*>(address);
  FSegment.readOnly = False;
  bool attached = false;
  {
    TX11ErrorTrap trap(FDisplay);
    attached = XShmAttach(FDisplay, &FSegment) && !trap.Failed();
  }
  // Marked for removal at once: it goes when both sides let go, even if
  // this process ends without detaching.
  shmctl(id, IPC_RMID, nullptr);
  if (!attached) {
    shmdt(FSegment.shmaddr);
    FSegment = XShmSegmentInfo{};
    FSegment.shmid = -1;
    return false;
  }
  FSegmentBytes = bytes;
  return true;
}

void TX11ScreenReader::DropSegment() {
  if (FSegmentBytes == 0) return;
  {
    TX11ErrorTrap trap(FDisplay);
    XShmDetach(FDisplay, &FSegment);
  }
  shmdt(FSegment.shmaddr);
  FSegment = XShmSegmentInfo{};
  FSegment.shmid = -1;
  FSegmentBytes = 0;
}

bool TX11ScreenReader::ReadShared(Window root, const XWindowAttributes& attributes, int x, int y, int width,
                                  int height, uint8_t* bgrx, ptrdiff_t stride) {
  // The image header only: its rows live in the segment.
  TImagePtr probe(XShmCreateImage(FDisplay, attributes.visual, static_cast<unsigned>(attributes.depth), ZPixmap,
                                  nullptr, &FSegment, static_cast<unsigned>(width), 1));
  if (!probe) return false;
  int bandRows = BandRows(width, height);
  if (!EnsureSegment(static_cast<size_t>(probe->bytes_per_line) * static_cast<size_t>(bandRows))) {
    // The server cannot reach our memory (a remote display): plain reads from now on.
    FShared = false;
    return false;
  }
  TX11ErrorTrap trap(FDisplay);
  for (int top = 0; top < height; top += bandRows) {
    int rows = std::min(bandRows, height - top);
    TImagePtr band(XShmCreateImage(FDisplay, attributes.visual, static_cast<unsigned>(attributes.depth), ZPixmap,
                                   FSegment.shmaddr, &FSegment, static_cast<unsigned>(width),
                                   static_cast<unsigned>(rows)));
    if (!band || !XShmGetImage(FDisplay, root, band.get(), x, y + top, AllPlanes)) return false;
    if (!ConvertImage(*band, *attributes.visual, bgrx + static_cast<ptrdiff_t>(top) * stride, stride)) return false;
  }
  return !trap.Failed();
}

bool TX11ScreenReader::ReadPlain(Window root, const XWindowAttributes& attributes, int x, int y, int width,
                                 int height, uint8_t* bgrx, ptrdiff_t stride) {
  TX11ErrorTrap trap(FDisplay);
  int bandRows = BandRows(width, height);
  for (int top = 0; top < height; top += bandRows) {
    int rows = std::min(bandRows, height - top);
    TImagePtr band(XGetImage(FDisplay, root, x, y + top, static_cast<unsigned>(width), static_cast<unsigned>(rows),
                             AllPlanes, ZPixmap));
    if (!band || trap.Failed()) return false;
    if (!ConvertImage(*band, *attributes.visual, bgrx + static_cast<ptrdiff_t>(top) * stride, stride)) return false;
  }
  return true;
}
