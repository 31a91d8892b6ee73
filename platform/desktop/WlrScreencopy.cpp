#include "platform/desktop/WlrScreencopy.h"

#include <wayland-client.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/desktop/WaylandConnection.h"
#include "platform/desktop/WaylandOutputs.h"
#include "platform/desktop/WaylandShm.h"
#include "wlr-screencopy-unstable-v1-client.h"

namespace {

// A buffer larger than this is taken as a fault (an 8K output is 128 MiB).
constexpr size_t MaxBufferBytes = size_t(512) << 20;

// What the compositor says of one frame.
struct TFrameState {
  uint32_t Format = 0, Width = 0, Height = 0, Stride = 0, Flags = 0;
  bool HasShmBuffer = false, BufferDone = false, Ready = false, Failed = false;
};

const zwlr_screencopy_frame_v1_listener FrameListener{
    [](void* data, zwlr_screencopy_frame_v1*, uint32_t format, uint32_t width, uint32_t height, uint32_t stride) {
      auto* state = static_cast<TFrameState*>(data);
      if (state->HasShmBuffer) return;  // the first shm format offered is taken
      *state = {format, width, height, stride, 0, true, false, false, false};
    },
    [](void* data, zwlr_screencopy_frame_v1*, uint32_t flags) { static_cast<TFrameState*>(data)->Flags = flags; },
    [](void* data, zwlr_screencopy_frame_v1*, uint32_t, uint32_t, uint32_t) {
      static_cast<TFrameState*>(data)->Ready = true;
    },
    [](void* data, zwlr_screencopy_frame_v1*) { static_cast<TFrameState*>(data)->Failed = true; },
    [](void*, zwlr_screencopy_frame_v1*, uint32_t, uint32_t, uint32_t, uint32_t) {},
    [](void*, zwlr_screencopy_frame_v1*, uint32_t, uint32_t, uint32_t) {},
    [](void* data, zwlr_screencopy_frame_v1*) { static_cast<TFrameState*>(data)->BufferDone = true; },
};

// Memory order of the shm formats read: B, G, R first or R, G, B first.
bool IsBgrFirst(uint32_t format) { return format == WL_SHM_FORMAT_XRGB8888 || format == WL_SHM_FORMAT_ARGB8888; }
bool IsRgbFirst(uint32_t format) { return format == WL_SHM_FORMAT_XBGR8888 || format == WL_SHM_FORMAT_ABGR8888; }

void Blacken(uint8_t* bgrx, int width, int height, ptrdiff_t stride) {
  for (int row = 0; row < height; ++row) std::memset(bgrx + row * stride, 0, size_t(width) * 4);
}

}  // namespace

struct TWlrScreencopy::TImpl {
  std::unique_ptr<TWaylandConnection> Connection;
  wl_shm* Shm = nullptr;
  zwlr_screencopy_manager_v1* Manager = nullptr;
  uint32_t ManagerVersion = 0;
  std::unique_ptr<TWaylandOutputs> Layout;
  std::vector<TOutput> Outputs;

  ~TImpl() {
    Layout.reset();
    if (Manager) zwlr_screencopy_manager_v1_destroy(Manager);
    if (Shm) wl_shm_destroy(Shm);
  }
  bool Start();
  bool ReadOutput(const TWaylandOutput& output, const RECT& part, double scale, SIZE size, uint8_t* bgrx,
                  ptrdiff_t stride, bool withPointer);
};

bool TWlrScreencopy::TImpl::Start() {
  TWaylandConnection& c = *Connection;
  Manager = static_cast<zwlr_screencopy_manager_v1*>(c.Bind(&zwlr_screencopy_manager_v1_interface, 3, &ManagerVersion));
  Shm = static_cast<wl_shm*>(c.Bind(&wl_shm_interface, 1));
  if (!Manager || !Shm) return false;
  Layout = std::make_unique<TWaylandOutputs>(c);
  for (const TWaylandOutput& output : Layout->List()) Outputs.push_back({output.Name, output.Rect, output.Scale});
  if (Outputs.empty()) return false;
  return true;
}

// Copies the part (layout coordinates, inside the output) at the image's
// scale into size pixels of the rows. The whole output is copied and the
// part cut from it here: where a part's edge falls between device pixels
// (a fractional scale), the pixel whose middle lies inside starts it,
// wherever the compositor would round the region.
bool TWlrScreencopy::TImpl::ReadOutput(const TWaylandOutput& output, const RECT& part, double scale, SIZE size,
                                       uint8_t* bgrx, ptrdiff_t stride, bool withPointer) {
  TFrameState state;
  zwlr_screencopy_frame_v1* frame =
      zwlr_screencopy_manager_v1_capture_output(Manager, withPointer ? 1 : 0, output.Output);
  std::unique_ptr<zwlr_screencopy_frame_v1, void (*)(zwlr_screencopy_frame_v1*)> guard(
      frame, zwlr_screencopy_frame_v1_destroy);
  zwlr_screencopy_frame_v1_add_listener(frame, &FrameListener, &state);
  // Before version 3 the buffer event alone says what to allocate.
  auto described = [&] { return state.Failed || (ManagerVersion >= 3 ? state.BufferDone : state.HasShmBuffer); };
  if (!Connection->DispatchUntil(described) || state.Failed || !state.HasShmBuffer) return false;
  if (!IsBgrFirst(state.Format) && !IsRgbFirst(state.Format)) return false;
  if (state.Width == 0 || state.Height == 0 || state.Width > 65536 || state.Height > 65536 ||
      state.Stride < state.Width * 4 || size_t(state.Stride) * state.Height > MaxBufferBytes)
    return false;
  TShmBuffer shm(Shm, state.Format, int(state.Width), int(state.Height), int(state.Stride));
  if (!shm.Buffer()) return false;
  zwlr_screencopy_frame_v1_copy(frame, shm.Buffer());
  if (!Connection->DispatchUntil([&] { return state.Ready || state.Failed; }) || state.Failed) return false;
  const bool flip = state.Flags & ZWLR_SCREENCOPY_FRAME_V1_FLAGS_Y_INVERT;
  const bool swap = IsRgbFirst(state.Format);
  // Device pixels per layout pixel, of the buffer and of the image.
  const double scaleX = double(state.Width) / (output.Rect.right - output.Rect.left);
  const double scaleY = double(state.Height) / (output.Rect.bottom - output.Rect.top);
  // One image pixel covers this many of the buffer's: exactly 1 at the
  // output's own scale, whatever fraction the image's size dropped.
  const double stepX = scaleX / scale, stepY = scaleY / scale;
  const double fromX = (part.left - output.Rect.left) * scaleX, fromY = (part.top - output.Rect.top) * scaleY;
  auto sourceOf = [](double from, double step, int i, uint32_t count) {
    const double at = std::floor(from + (i + 0.5) * step);
    return uint32_t(std::clamp(at, 0.0, double(count - 1)));
  };
  std::vector<uint32_t> columns(size_t(size.cx));
  for (int x = 0; x < size.cx; ++x) columns[size_t(x)] = sourceOf(fromX, stepX, x, state.Width);
  for (int y = 0; y < size.cy; ++y) {
    uint32_t sourceRow = sourceOf(fromY, stepY, y, state.Height);
    if (flip) sourceRow = state.Height - 1 - sourceRow;
    const uint8_t* source = shm.Data() + size_t(sourceRow) * state.Stride;
    uint8_t* target = bgrx + y * stride;
    for (int x = 0; x < size.cx; ++x) {
      const uint8_t* pixel = source + size_t(columns[size_t(x)]) * 4;
      target[x * 4 + 0] = swap ? pixel[2] : pixel[0];
      target[x * 4 + 1] = pixel[1];
      target[x * 4 + 2] = swap ? pixel[0] : pixel[2];
      target[x * 4 + 3] = 0;
    }
  }
  return true;
}

TWlrScreencopy::TWlrScreencopy(std::unique_ptr<TImpl> impl) : FImpl(std::move(impl)) {}
TWlrScreencopy::~TWlrScreencopy() = default;

std::unique_ptr<TWlrScreencopy> TWlrScreencopy::Open() {
  auto impl = std::make_unique<TImpl>();
  impl->Connection = TWaylandConnection::Open();
  if (!impl->Connection || !impl->Start()) return nullptr;
  return std::unique_ptr<TWlrScreencopy>(new TWlrScreencopy(std::move(impl)));
}

const std::vector<TWlrScreencopy::TOutput>& TWlrScreencopy::Outputs() const { return FImpl->Outputs; }

double TWlrScreencopy::ScaleOver(const std::vector<TOutput>& outputs, const RECT& rect) {
  double scale = 1;
  for (const TOutput& output : outputs) {
    const RECT& o = output.Rect;
    if (rect.left < o.right && o.left < rect.right && rect.top < o.bottom && o.top < rect.bottom)
      scale = std::max(scale, output.Scale);
  }
  return scale;
}

SIZE TWlrScreencopy::ImageSize(const RECT& rect, double scale) {
  return SIZE{std::max<LONG>(0, LONG((rect.right - rect.left) * scale)),
              std::max<LONG>(0, LONG((rect.bottom - rect.top) * scale))};
}

bool TWlrScreencopy::Read(const RECT& rect, double scale, uint8_t* bgrx, ptrdiff_t stride, bool withPointer) {
  const SIZE image = ImageSize(rect, scale);
  if (image.cx <= 0 || image.cy <= 0) return true;
  Blacken(bgrx, image.cx, image.cy, stride);
  bool ok = true;
  for (const TWaylandOutput& output : FImpl->Layout->List()) {
    const RECT& o = output.Rect;
    RECT part{std::max(rect.left, o.left), std::max(rect.top, o.top), std::min(rect.right, o.right),
              std::min(rect.bottom, o.bottom)};
    if (part.right <= part.left || part.bottom <= part.top) continue;
    // The part's place in the image: its edges at the scale, as ImageSize
    // takes the image's own.
    const SIZE from = ImageSize(RECT{rect.left, rect.top, part.left, part.top}, scale);
    const SIZE to = ImageSize(RECT{rect.left, rect.top, part.right, part.bottom}, scale);
    const SIZE size{to.cx - from.cx, to.cy - from.cy};
    if (size.cx <= 0 || size.cy <= 0) continue;
    uint8_t* target = bgrx + from.cy * stride + from.cx * 4;
    if (!FImpl->ReadOutput(output, part, scale, size, target, stride, withPointer)) {
      Blacken(target, size.cx, size.cy, stride);
      ok = false;
    }
  }
  return ok;
}

bool WaylandCompositorOffers(const std::string& interface) {
  auto connection = TWaylandConnection::Open();
  return connection && connection->Offers(interface);
}
