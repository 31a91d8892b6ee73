#include "platform/desktop/WlrLayerOutline.h"

#include <wayland-client.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include "platform/desktop/WaylandConnection.h"
#include "platform/desktop/WaylandOutputs.h"
#include "platform/desktop/WaylandShm.h"
#include "wlr-layer-shell-unstable-v1-client.h"

namespace {

// As the X11 outline: a dark ring outside a light one, each this wide.
constexpr int RingWidth = 2;
constexpr uint32_t OuterColor = 0xFF000000;  // ARGB
constexpr uint32_t InnerColor = 0xFFFFD200;

// One output's surface, sized by the compositor's configure.
struct TLayerSurface {
  TWaylandOutput Output;
  wl_surface* Surface = nullptr;
  zwlr_layer_surface_v1* Layer = nullptr;
  int Width = 0, Height = 0;
  bool Configured = false;
  bool Closed = false;
  std::vector<std::unique_ptr<TShmBuffer>> Buffers;
  RECT Drawn{};
  bool Dirty = true;

  ~TLayerSurface() {
    if (Layer) zwlr_layer_surface_v1_destroy(Layer);
    if (Surface) wl_surface_destroy(Surface);
  }
};

const zwlr_layer_surface_v1_listener LayerListener{
    [](void* data, zwlr_layer_surface_v1* layer, uint32_t serial, uint32_t width, uint32_t height) {
      auto* s = static_cast<TLayerSurface*>(data);
      zwlr_layer_surface_v1_ack_configure(layer, serial);
      if (int(width) != s->Width || int(height) != s->Height) s->Buffers.clear();
      s->Width = int(std::min<uint32_t>(width, 16384));
      s->Height = int(std::min<uint32_t>(height, 16384));
      s->Configured = true;
      s->Dirty = true;
    },
    [](void* data, zwlr_layer_surface_v1*) { static_cast<TLayerSurface*>(data)->Closed = true; },
};

// Fills the part of the rectangle that lies in the buffer.
void Fill(uint32_t* pixels, int width, int height, RECT r, uint32_t color) {
  r = {std::max<LONG>(r.left, 0), std::max<LONG>(r.top, 0), std::min<LONG>(r.right, width),
       std::min<LONG>(r.bottom, height)};
  for (LONG y = r.top; y < r.bottom; ++y) std::fill(pixels + y * width + r.left, pixels + y * width + r.right, color);
}

// A ring of the given width along the inside of the rectangle.
void Ring(uint32_t* pixels, int width, int height, const RECT& r, int ring, uint32_t color) {
  Fill(pixels, width, height, {r.left, r.top, r.right, r.top + ring}, color);
  Fill(pixels, width, height, {r.left, r.bottom - ring, r.right, r.bottom}, color);
  Fill(pixels, width, height, {r.left, r.top, r.left + ring, r.bottom}, color);
  Fill(pixels, width, height, {r.right - ring, r.top, r.right, r.bottom}, color);
}

}  // namespace

struct TWlrLayerOutline::TImpl {
  std::unique_ptr<TWaylandConnection> Connection;
  wl_compositor* Compositor = nullptr;
  wl_shm* Shm = nullptr;
  zwlr_layer_shell_v1* Shell = nullptr;
  uint32_t ShellVersion = 0;
  std::unique_ptr<TWaylandOutputs> Outputs;
  std::vector<std::unique_ptr<TLayerSurface>> Surfaces;
  std::optional<RECT> Wanted;

  ~TImpl() {
    Surfaces.clear();
    Outputs.reset();
    // The request to destroy the shell came with version 3; before it the
    // object just goes.
    if (Shell && ShellVersion >= ZWLR_LAYER_SHELL_V1_DESTROY_SINCE_VERSION)
      zwlr_layer_shell_v1_destroy(Shell);
    else if (Shell)
      wl_proxy_destroy(reinterpret_cast<wl_proxy*>(Shell));
    if (Shm) wl_shm_destroy(Shm);
    if (Compositor) wl_compositor_destroy(Compositor);
    if (Connection) Connection->Roundtrip();
  }

  bool Start();
  void Update();
  void Draw(TLayerSurface& surface);
};

bool TWlrLayerOutline::TImpl::Start() {
  TWaylandConnection& c = *Connection;
  Compositor = static_cast<wl_compositor*>(c.Bind(&wl_compositor_interface, 4));
  Shm = static_cast<wl_shm*>(c.Bind(&wl_shm_interface, 1));
  Shell = static_cast<zwlr_layer_shell_v1*>(c.Bind(&zwlr_layer_shell_v1_interface, 2, &ShellVersion));
  if (!Compositor || !Shm || !Shell) return false;
  Outputs = std::make_unique<TWaylandOutputs>(c);
  for (const TWaylandOutput& output : Outputs->List()) {
    auto s = std::make_unique<TLayerSurface>();
    s->Output = output;
    s->Surface = wl_compositor_create_surface(Compositor);
    // No input: the pointer and every look-up pass through.
    wl_region* none = wl_compositor_create_region(Compositor);
    wl_surface_set_input_region(s->Surface, none);
    wl_region_destroy(none);
    s->Layer = zwlr_layer_shell_v1_get_layer_surface(Shell, s->Surface, output.Output,
                                                     ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY, "ostrane-outline");
    zwlr_layer_surface_v1_add_listener(s->Layer, &LayerListener, s.get());
    zwlr_layer_surface_v1_set_anchor(s->Layer, ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM |
                                                   ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT |
                                                   ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT);
    // Over the whole output, panels included.
    zwlr_layer_surface_v1_set_exclusive_zone(s->Layer, -1);
    wl_surface_commit(s->Surface);
    Surfaces.push_back(std::move(s));
  }
  return !Surfaces.empty() && c.Roundtrip();
}

void TWlrLayerOutline::TImpl::Draw(TLayerSurface& s) {
  if (s.Width <= 0 || s.Height <= 0) return;
  TShmBuffer* free = nullptr;
  for (auto& buffer : s.Buffers)
    if (!buffer->Busy) free = buffer.get();
  // Two at most: one shown, one drawn.
  if (!free && s.Buffers.size() >= 2) return;
  if (!free) {
    s.Buffers.push_back(std::make_unique<TShmBuffer>(Shm, WL_SHM_FORMAT_ARGB8888, s.Width, s.Height, s.Width * 4));
    free = s.Buffers.back().get();
    if (!free->Buffer()) return s.Buffers.pop_back();
  }
  auto* pixels = reinterpret_cast<uint32_t*>(free->Data());
  std::fill(pixels, pixels + size_t(s.Width) * s.Height, 0u);
  if (Wanted) {
    // Just outside the rectangle, kept inside the output.
    const RECT& o = s.Output.Rect;
    RECT r{Wanted->left - o.left - 2 * RingWidth, Wanted->top - o.top - 2 * RingWidth,
           Wanted->right - o.left + 2 * RingWidth, Wanted->bottom - o.top + 2 * RingWidth};
    r = {std::max<LONG>(r.left, 0), std::max<LONG>(r.top, 0), std::min<LONG>(r.right, s.Width),
         std::min<LONG>(r.bottom, s.Height)};
    if (r.right - r.left > 4 * RingWidth && r.bottom - r.top > 4 * RingWidth) {
      Ring(pixels, s.Width, s.Height, r, RingWidth, OuterColor);
      Ring(pixels, s.Width, s.Height,
           {r.left + RingWidth, r.top + RingWidth, r.right - RingWidth, r.bottom - RingWidth}, RingWidth, InnerColor);
    }
  }
  wl_surface_attach(s.Surface, free->Buffer(), 0, 0);
  wl_surface_damage(s.Surface, 0, 0, s.Width, s.Height);
  wl_surface_commit(s.Surface);
  free->Busy = true;
  s.Dirty = false;
}

void TWlrLayerOutline::TImpl::Update() {
  Connection->DispatchAvailable();
  for (auto& s : Surfaces)
    if (s->Configured && !s->Closed && s->Dirty) Draw(*s);
  wl_display_flush(Connection->Display());
}

TWlrLayerOutline::TWlrLayerOutline(std::unique_ptr<TImpl> impl) : FImpl(std::move(impl)) {}
TWlrLayerOutline::~TWlrLayerOutline() = default;

std::unique_ptr<TWlrLayerOutline> TWlrLayerOutline::Open() {
  auto impl = std::make_unique<TImpl>();
  impl->Connection = TWaylandConnection::Open();
  if (!impl->Connection || !impl->Start()) return nullptr;
  return std::unique_ptr<TWlrLayerOutline>(new TWlrLayerOutline(std::move(impl)));
}

void TWlrLayerOutline::Show(const RECT& rect) {
  if (!FImpl->Wanted || !(*FImpl->Wanted == rect)) {
    FImpl->Wanted = rect;
    for (auto& s : FImpl->Surfaces) s->Dirty = true;
  }
  FImpl->Update();
}

void TWlrLayerOutline::Hide() {
  if (FImpl->Wanted) {
    FImpl->Wanted.reset();
    for (auto& s : FImpl->Surfaces) s->Dirty = true;
  }
  FImpl->Update();
}
