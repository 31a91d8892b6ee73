#include "platform/desktop/X11ScreenReader.h"

#include <X11/Xlib-xcb.h>
#include <X11/Xutil.h>
#include <xcb/shm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>

#include "platform/base/StreamingRows.h"
#include "platform/desktop/X11ErrorTrap.h"
#include "platform/desktop/X11Pixels.h"

namespace {

struct TImageDeleter {
  void operator()(XImage* image) const {
    if (image) XDestroyImage(image);
  }
};
using TImagePtr = std::unique_ptr<XImage, TImageDeleter>;

// How the server laid out an image's pixels; none for layouts we cannot read.
std::optional<TX11PixelLayout> LayoutOf(const XImage& image, const Visual& visual) {
  if (image.format != ZPixmap || image.bits_per_pixel % 8 != 0 || image.bits_per_pixel > 32) return std::nullopt;
  TX11PixelLayout layout;
  layout.BitsPerPixel = image.bits_per_pixel;
  layout.BytesPerLine = image.bytes_per_line;
  layout.MostSignificantFirst = image.byte_order == MSBFirst;
  layout.RedMask = static_cast<uint32_t>(visual.red_mask);
  layout.GreenMask = static_cast<uint32_t>(visual.green_mask);
  layout.BlueMask = static_cast<uint32_t>(visual.blue_mask);
  return layout;
}

// Converts an image read from the screen into blue, green, red, zero rows.
bool ConvertImage(const XImage& image, const Visual& visual, uint8_t* out, ptrdiff_t stride, bool pastCaches) {
  std::optional<TX11PixelLayout> layout = LayoutOf(image, visual);
  if (!layout) return false;
  ConvertX11Pixels(reinterpret_cast<const uint8_t*>(image.data), image.width, image.height, *layout, out, stride,
                   pastCaches);
  return true;
}

// Rows of one band for a block of that size (at most 4 bytes a pixel), at least one.
int BandRows(int width, int height, size_t bandBytes) {
  size_t rowBytes = static_cast<size_t>(width) * 4;
  return static_cast<int>(std::clamp<size_t>(bandBytes / rowBytes, 1, static_cast<size_t>(height)));
}

// A block this large leaves the caches anyway.
bool PastCaches(int width, int height) {
  return static_cast<size_t>(width) * static_cast<size_t>(height) * 4 >= kStreamingBytes;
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
  bool read = (FShared && ReadShared(root, attributes, x, y, width, height, bgrx, stride)) ||
              ReadPlain(root, attributes, x, y, width, height, bgrx, stride);
  FinishStreaming();
  return read;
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
  // The image header only, for the server's layout of the rows.
  TImagePtr probe(XShmCreateImage(FDisplay, attributes.visual, static_cast<unsigned>(attributes.depth), ZPixmap,
                                  nullptr, &FSegment, static_cast<unsigned>(width), 1));
  if (!probe) return false;
  std::optional<TX11PixelLayout> layout = LayoutOf(*probe, *attributes.visual);
  if (!layout) return false;
  // Two bands in the segment: the server writes one while we convert the other.
  const int bandRows = BandRows(width, height, kScreenBandBytes / 2);
  const size_t bandBytes = static_cast<size_t>(probe->bytes_per_line) * static_cast<size_t>(bandRows);
  if (!EnsureSegment(2 * bandBytes)) {
    // The server cannot reach our memory (a remote display): plain reads from now on.
    FShared = false;
    return false;
  }
  xcb_connection_t* connection = XGetXCBConnection(FDisplay);
  const int bands = (height + bandRows - 1) / bandRows;
  const bool pastCaches = PastCaches(width, height);
  xcb_shm_get_image_cookie_t pending[2];
  auto request = [&](int band) {
    int top = band * bandRows;
    pending[band % 2] = xcb_shm_get_image(connection, static_cast<xcb_drawable_t>(root), static_cast<int16_t>(x),
                                          static_cast<int16_t>(y + top), static_cast<uint16_t>(width),
                                          static_cast<uint16_t>(std::min(bandRows, height - top)), ~0u,
                                          XCB_IMAGE_FORMAT_Z_PIXMAP, static_cast<xcb_shm_seg_t>(FSegment.shmseg),
                                          static_cast<uint32_t>((band % 2) * bandBytes));
  };
  request(0);
  if (bands > 1) request(1);
  xcb_flush(connection);
  bool read = true;
  for (int band = 0; band < bands; ++band) {
    xcb_generic_error_t* error = nullptr;
    xcb_shm_get_image_reply_t* reply = xcb_shm_get_image_reply(connection, pending[band % 2], &error);
    std::free(reply);
    std::free(error);
    if (!reply || error) {
      // The other band's reply, if one is outstanding, is not wanted.
      if (band + 1 < bands) xcb_discard_reply(connection, pending[(band + 1) % 2].sequence);
      read = false;
      break;
    }
    int top = band * bandRows;
    const auto* rows = reinterpret_cast<const uint8_t*>(FSegment.shmaddr) + (band % 2) * bandBytes;
    ConvertX11Pixels(rows, width, std::min(bandRows, height - top), *layout, bgrx + static_cast<ptrdiff_t>(top) * stride,
                     stride, pastCaches);
    if (band + 2 < bands) {
      request(band + 2);
      xcb_flush(connection);
    }
  }
  return read;
}

bool TX11ScreenReader::ReadPlain(Window root, const XWindowAttributes& attributes, int x, int y, int width,
                                 int height, uint8_t* bgrx, ptrdiff_t stride) {
  TX11ErrorTrap trap(FDisplay);
  int bandRows = BandRows(width, height, kScreenBandBytes);
  for (int top = 0; top < height; top += bandRows) {
    int rows = std::min(bandRows, height - top);
    TImagePtr band(XGetImage(FDisplay, root, x, y + top, static_cast<unsigned>(width), static_cast<unsigned>(rows),
                             AllPlanes, ZPixmap));
    if (!band || trap.Failed()) return false;
    if (!ConvertImage(*band, *attributes.visual, bgrx + static_cast<ptrdiff_t>(top) * stride, stride,
                      PastCaches(width, height)))
      return false;
  }
  return true;
}
