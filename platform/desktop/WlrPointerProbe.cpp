#include "platform/desktop/WlrPointerProbe.h"

#include <wayland-client.h>

#include <cmath>
#include <memory>
#include <vector>

#include "platform/desktop/WaylandConnection.h"
#include "platform/desktop/WaylandOutputs.h"
#include "platform/desktop/WaylandShm.h"
#include "wlr-layer-shell-unstable-v1-client.h"

namespace {

struct TProbeSurface {
  TWaylandOutput Output;
  wl_shm* Shm = nullptr;
  wl_surface* Surface = nullptr;
  zwlr_layer_surface_v1* Layer = nullptr;
  std::unique_ptr<TShmBuffer> Buffer;

  ~TProbeSurface() {
    if (Layer) zwlr_layer_surface_v1_destroy(Layer);
    if (Surface) wl_surface_destroy(Surface);
  }
};

struct TProbe {
  std::vector<std::unique_ptr<TProbeSurface>> Surfaces;
  std::optional<POINT> Entered;
};

// The first configure maps the surface with a transparent buffer of its size.
const zwlr_layer_surface_v1_listener LayerListener{
    [](void* data, zwlr_layer_surface_v1* layer, uint32_t serial, uint32_t width, uint32_t height) {
      auto* s = static_cast<TProbeSurface*>(data);
      zwlr_layer_surface_v1_ack_configure(layer, serial);
      if (s->Buffer || width == 0 || height == 0 || width > 16384 || height > 16384) return;
      s->Buffer = std::make_unique<TShmBuffer>(s->Shm, WL_SHM_FORMAT_ARGB8888, int(width), int(height), int(width) * 4);
      if (!s->Buffer->Buffer()) return;
      // Fresh shared memory reads as zeros: fully transparent.
      wl_surface_attach(s->Surface, s->Buffer->Buffer(), 0, 0);
      wl_surface_commit(s->Surface);
    },
    [](void*, zwlr_layer_surface_v1*) {},
};

void OnEnter(void* data, wl_pointer*, uint32_t, wl_surface* surface, wl_fixed_t x, wl_fixed_t y) {
  auto* probe = static_cast<TProbe*>(data);
  for (const auto& s : probe->Surfaces)
    if (s->Surface == surface)
      probe->Entered = POINT{s->Output.Rect.left + LONG(std::floor(wl_fixed_to_double(x))),
                             s->Output.Rect.top + LONG(std::floor(wl_fixed_to_double(y)))};
}

const wl_pointer_listener PointerListener{
    OnEnter,
    [](void*, wl_pointer*, uint32_t, wl_surface*) {},
    [](void*, wl_pointer*, uint32_t, wl_fixed_t, wl_fixed_t) {},
    [](void*, wl_pointer*, uint32_t, uint32_t, uint32_t, uint32_t) {},
    [](void*, wl_pointer*, uint32_t, uint32_t, wl_fixed_t) {},
    [](void*, wl_pointer*) {},
    [](void*, wl_pointer*, uint32_t) {},
    [](void*, wl_pointer*, uint32_t, uint32_t) {},
    [](void*, wl_pointer*, uint32_t, int32_t) {},
    [](void*, wl_pointer*, uint32_t, int32_t) {},
};

// A seat that never had a pointer ends the connection when asked for one.
const wl_seat_listener SeatListener{
    [](void* data, wl_seat*, uint32_t capabilities) { *static_cast<uint32_t*>(data) = capabilities; },
    [](void*, wl_seat*, const char*) {},
};

template <typename T>
using TOwned = std::unique_ptr<T, void (*)(T*)>;

}  // namespace

std::optional<POINT> ProbeWlrPointer(std::chrono::milliseconds budget) {
  auto connection = TWaylandConnection::Open();
  if (!connection) return std::nullopt;
  TWaylandConnection& c = *connection;
  TOwned<wl_compositor> compositor(static_cast<wl_compositor*>(c.Bind(&wl_compositor_interface, 4)),
                                   wl_compositor_destroy);
  TOwned<wl_shm> shm(static_cast<wl_shm*>(c.Bind(&wl_shm_interface, 1)), wl_shm_destroy);
  TOwned<zwlr_layer_shell_v1> shell(static_cast<zwlr_layer_shell_v1*>(c.Bind(&zwlr_layer_shell_v1_interface, 2)),
                                    zwlr_layer_shell_v1_destroy);
  TOwned<wl_seat> seat(static_cast<wl_seat*>(c.Bind(&wl_seat_interface, 5)), wl_seat_destroy);
  if (!compositor || !shm || !shell || !seat) return std::nullopt;
  uint32_t capabilities = 0;
  wl_seat_add_listener(seat.get(), &SeatListener, &capabilities);
  if (!c.Roundtrip() || !(capabilities & WL_SEAT_CAPABILITY_POINTER)) return std::nullopt;
  TOwned<wl_pointer> pointer(wl_seat_get_pointer(seat.get()), wl_pointer_destroy);
  TProbe probe;
  wl_pointer_add_listener(pointer.get(), &PointerListener, &probe);
  TWaylandOutputs outputs(c);
  for (const TWaylandOutput& output : outputs.List()) {
    auto s = std::make_unique<TProbeSurface>();
    s->Output = output;
    s->Shm = shm.get();
    s->Surface = wl_compositor_create_surface(compositor.get());
    s->Layer = zwlr_layer_shell_v1_get_layer_surface(shell.get(), s->Surface, output.Output,
                                                     ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY, "ostrane-pointer");
    zwlr_layer_surface_v1_add_listener(s->Layer, &LayerListener, s.get());
    zwlr_layer_surface_v1_set_anchor(s->Layer, ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM |
                                                   ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT |
                                                   ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT);
    zwlr_layer_surface_v1_set_exclusive_zone(s->Layer, -1);
    wl_surface_commit(s->Surface);
    probe.Surfaces.push_back(std::move(s));
  }
  if (!probe.Surfaces.empty()) c.DispatchUntil([&] { return probe.Entered.has_value(); }, budget);
  // Gone before the caller reads the screen; the pointer returns to the
  // window below.
  probe.Surfaces.clear();
  pointer.reset();
  c.Roundtrip();
  return probe.Entered;
}
