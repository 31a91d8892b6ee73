// Moves and presses the pointer of a wlroots compositor as a mouse would,
// through its virtual-pointer protocol:
//   ostrane_virtual_pointer WIDTH HEIGHT STEP...
// WIDTH x HEIGHT is the layout's size; a step is "move:X,Y", "down",
// "up" (the left button), "right-down", "right-up" or "wait:MS". Exit status 1 when the compositor
// offers no virtual pointer or stops answering.

#include <linux/input-event-codes.h>
#include <wayland-client.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "platform/desktop/WaylandConnection.h"
#include "wlr-virtual-pointer-unstable-v1-client.h"

namespace {

uint32_t Now() {
  using namespace std::chrono;
  return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  const uint32_t width = std::stoul(argv[1]), height = std::stoul(argv[2]);
  auto connection = TWaylandConnection::Open();
  if (!connection) return 1;
  auto* manager =
      static_cast<zwlr_virtual_pointer_manager_v1*>(connection->Bind(&zwlr_virtual_pointer_manager_v1_interface, 1));
  auto* seat = static_cast<wl_seat*>(connection->Bind(&wl_seat_interface, 1));
  if (!manager || !seat) return 1;
  zwlr_virtual_pointer_v1* pointer = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(manager, seat);
  for (int i = 3; i < argc; ++i) {
    std::string step = argv[i];
    int x = 0, y = 0, ms = 0;
    if (std::sscanf(step.c_str(), "move:%d,%d", &x, &y) == 2) {
      zwlr_virtual_pointer_v1_motion_absolute(pointer, Now(), x, y, width, height);
    } else if (step == "down" || step == "up" || step == "right-down" || step == "right-up") {
      const bool right = step[0] == 'r', down = step.ends_with("down");
      zwlr_virtual_pointer_v1_button(pointer, Now(), right ? BTN_RIGHT : BTN_LEFT,
                                     down ? WL_POINTER_BUTTON_STATE_PRESSED : WL_POINTER_BUTTON_STATE_RELEASED);
    } else if (std::sscanf(step.c_str(), "wait:%d", &ms) == 1) {
      std::this_thread::sleep_for(std::chrono::milliseconds(ms));
      continue;
    } else {
      return 2;
    }
    zwlr_virtual_pointer_v1_frame(pointer);
    if (!connection->Roundtrip()) return 1;
  }
  zwlr_virtual_pointer_v1_destroy(pointer);
  wl_seat_destroy(seat);
  zwlr_virtual_pointer_manager_v1_destroy(manager);
  return connection->Roundtrip() ? 0 : 1;
}
