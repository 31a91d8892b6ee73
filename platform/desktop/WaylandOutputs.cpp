#include "platform/desktop/WaylandOutputs.h"

#include <wayland-client.h>

#include <algorithm>

#include "platform/desktop/WaylandConnection.h"
#include "xdg-output-unstable-v1-client.h"

struct TWaylandOutputs::TProxy {
  wl_output* Output = nullptr;
  zxdg_output_v1* Logical = nullptr;
  TWaylandOutput Info;
  int32_t Factor = 1;  // the integral scale wl_output announces
  int32_t ModeWidth = 0, ModeHeight = 0;
  int32_t Transform = WL_OUTPUT_TRANSFORM_NORMAL;
  ~TProxy() {
    if (Logical) zxdg_output_v1_destroy(Logical);
    if (Output) wl_output_destroy(Output);
  }
};

namespace {

using TProxy = TWaylandOutputs::TProxy;

const wl_output_listener OutputListener{
    [](void* data, wl_output*, int32_t, int32_t, int32_t, int32_t, int32_t, const char*, const char*,
       int32_t transform) { static_cast<TProxy*>(data)->Transform = transform; },
    [](void* data, wl_output*, uint32_t flags, int32_t width, int32_t height, int32_t) {
      auto* proxy = static_cast<TProxy*>(data);
      if (!(flags & WL_OUTPUT_MODE_CURRENT)) return;
      proxy->ModeWidth = width;
      proxy->ModeHeight = height;
    },
    [](void*, wl_output*) {},
    [](void* data, wl_output*, int32_t factor) { static_cast<TProxy*>(data)->Factor = std::max(1, factor); },
    [](void*, wl_output*, const char*) {},
    [](void*, wl_output*, const char*) {},
};

const zxdg_output_v1_listener LogicalListener{
    [](void* data, zxdg_output_v1*, int32_t x, int32_t y) {
      RECT& r = static_cast<TProxy*>(data)->Info.Rect;
      r = {x, y, x + (r.right - r.left), y + (r.bottom - r.top)};
    },
    [](void* data, zxdg_output_v1*, int32_t width, int32_t height) {
      RECT& r = static_cast<TProxy*>(data)->Info.Rect;
      r.right = r.left + std::max(0, width);
      r.bottom = r.top + std::max(0, height);
    },
    [](void*, zxdg_output_v1*) {},
    [](void* data, zxdg_output_v1*, const char* name) { static_cast<TProxy*>(data)->Info.Name = name; },
    [](void*, zxdg_output_v1*, const char*) {},
};

// wl_output's scale is a whole number (2 for 1.5); the mode against the
// layout size gives the fractional one.
double ScaleOf(const TProxy& proxy) {
  const bool turned = proxy.Transform % 2 == 1;  // 90 or 270 degrees, also flipped
  const int32_t pixels = turned ? proxy.ModeHeight : proxy.ModeWidth;
  const LONG logical = proxy.Info.Rect.right - proxy.Info.Rect.left;
  if (pixels <= 0 || logical <= 0) return proxy.Factor;
  return double(pixels) / logical;
}

}  // namespace

TWaylandOutputs::TWaylandOutputs(TWaylandConnection& connection) {
  auto* manager = static_cast<zxdg_output_manager_v1*>(connection.Bind(&zxdg_output_manager_v1_interface, 3));
  FManager = manager;
  if (!manager) return;
  for (size_t i = 0; i < connection.Count("wl_output"); ++i) {
    auto proxy = std::make_unique<TProxy>();
    proxy->Output = static_cast<wl_output*>(connection.Bind(&wl_output_interface, 3, nullptr, i));
    proxy->Info.Output = proxy->Output;
    wl_output_add_listener(proxy->Output, &OutputListener, proxy.get());
    proxy->Logical = zxdg_output_manager_v1_get_xdg_output(manager, proxy->Output);
    zxdg_output_v1_add_listener(proxy->Logical, &LogicalListener, proxy.get());
    FProxies.push_back(std::move(proxy));
  }
  if (!connection.Roundtrip()) return;
  for (const auto& proxy : FProxies) {
    proxy->Info.Scale = ScaleOf(*proxy);
    FList.push_back(proxy->Info);
  }
}

TWaylandOutputs::~TWaylandOutputs() {
  FProxies.clear();
  if (FManager) zxdg_output_manager_v1_destroy(static_cast<zxdg_output_manager_v1*>(FManager));
}
