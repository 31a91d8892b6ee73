// Moves and presses the pointer and presses keys in a KWin session as a
// mouse and a keyboard would, through KWin's fake input protocol:
//   ostrane_kwin_fake_input STEP...
// A step is "move:X,Y" (KWin's logical pixels), "down", "up" (the left
// button), "right-down", "right-up", "key:CODE" (a Linux key code, pressed and released),
// "hold:CODE" and "let:CODE" (pressed, released: chords) or "wait:MS". KWin offers the protocol only to programs whose
// desktop entry asks for it (tests/gui/with-kwin.sh --allow). Exit status 1 when it is not offered or KWin stops
// answering.

#include <linux/input-event-codes.h>
#include <wayland-client.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "fake-input-client.h"
#include "platform/desktop/WaylandConnection.h"

int main(int argc, char** argv) {
  auto connection = TWaylandConnection::Open();
  if (!connection) return 1;
  uint32_t version = 0;
  auto* input =
      static_cast<org_kde_kwin_fake_input*>(connection->Bind(&org_kde_kwin_fake_input_interface, 4, &version));
  if (!input || version < 4) {
    std::fprintf(stderr, "KWin offers no fake input of version 4\n");
    return 1;
  }
  org_kde_kwin_fake_input_authenticate(input, "Ostrane tests", "drives the program under test");
  for (int i = 1; i < argc; ++i) {
    std::string step = argv[i];
    int x = 0, y = 0, ms = 0, key = 0;
    if (std::sscanf(step.c_str(), "move:%d,%d", &x, &y) == 2) {
      org_kde_kwin_fake_input_pointer_motion_absolute(input, wl_fixed_from_int(x), wl_fixed_from_int(y));
    } else if (step == "down" || step == "up") {
      org_kde_kwin_fake_input_button(
          input, BTN_LEFT, step == "down" ? WL_POINTER_BUTTON_STATE_PRESSED : WL_POINTER_BUTTON_STATE_RELEASED);
    } else if (step == "right-down" || step == "right-up") {
      org_kde_kwin_fake_input_button(
          input, BTN_RIGHT, step == "right-down" ? WL_POINTER_BUTTON_STATE_PRESSED : WL_POINTER_BUTTON_STATE_RELEASED);
    } else if (std::sscanf(step.c_str(), "key:%d", &key) == 1) {
      org_kde_kwin_fake_input_keyboard_key(input, uint32_t(key), WL_KEYBOARD_KEY_STATE_PRESSED);
      org_kde_kwin_fake_input_keyboard_key(input, uint32_t(key), WL_KEYBOARD_KEY_STATE_RELEASED);
    } else if (std::sscanf(step.c_str(), "hold:%d", &key) == 1) {
      org_kde_kwin_fake_input_keyboard_key(input, uint32_t(key), WL_KEYBOARD_KEY_STATE_PRESSED);
    } else if (std::sscanf(step.c_str(), "let:%d", &key) == 1) {
      org_kde_kwin_fake_input_keyboard_key(input, uint32_t(key), WL_KEYBOARD_KEY_STATE_RELEASED);
    } else if (std::sscanf(step.c_str(), "wait:%d", &ms) == 1) {
      std::this_thread::sleep_for(std::chrono::milliseconds(ms));
      continue;
    } else {
      return 2;
    }
    if (!connection->Roundtrip()) return 1;
  }
  org_kde_kwin_fake_input_destroy(input);
  return connection->Roundtrip() ? 0 : 1;
}
