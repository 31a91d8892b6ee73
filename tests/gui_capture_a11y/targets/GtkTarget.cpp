// A GTK 3 program of known widgets for the accessibility capture tests:
//   ostrane_gtk_target TITLE OUTFILE [X,Y]
// Once shown and drawn it writes "name x y width height" for each widget,
// in the screen's pixels (GDK_SCALE times its own), to OUTFILE (renamed
// into place when complete); on Wayland relative to its window.

#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include "tests/gui_capture_a11y/targets/GtkWidgets.h"

namespace {

using namespace AccessibleTarget;

gboolean DrawNative(GtkWidget*, cairo_t* cr, gpointer) {
  cairo_set_source_rgb(cr, ((NativeColor >> 16) & 0xFF) / 255.0, ((NativeColor >> 8) & 0xFF) / 255.0,
                       (NativeColor & 0xFF) / 255.0);
  cairo_paint(cr);
  return FALSE;
}

gboolean Report(gpointer) {
  // The window's origin in logical pixels is rounded; the server's is exact.
  // A Wayland client does not know its origin: there positions are relative
  // to the window.
  GdkWindow* window = gtk_widget_get_window(GWindow);
  int originX = 0, originY = 0;
  if (GDK_IS_X11_DISPLAY(gdk_window_get_display(window))) {
    Display* display = gdk_x11_display_get_xdisplay(gdk_window_get_display(window));
    Window child = 0;
    XTranslateCoordinates(display, gdk_x11_window_get_xid(window), DefaultRootWindow(display), 0, 0, &originX,
                          &originY, &child);
  }
  const int scale = gtk_widget_get_scale_factor(GWindow);
  WriteReport([&](FILE* out) {
    for (const TPlaced& placed : GPlaced) {
      int x = 0, y = 0;
      gtk_widget_translate_coordinates(placed.Widget, GWindow, 0, 0, &x, &y);
      GtkAllocation a;
      gtk_widget_get_allocation(placed.Widget, &a);
      std::fprintf(out, "%s %d %d %d %d\n", placed.Name, originX + scale * x, originY + scale * y, scale * a.width,
                   scale * a.height);
    }
  });
  return G_SOURCE_REMOVE;
}

// Reports after every move of the window, a while after the last one.
gboolean Configured(GtkWidget*, GdkEvent*, gpointer) {
  static guint pending = 0;
  if (pending) g_source_remove(pending);
  pending = g_timeout_add(
      200,
      [](gpointer) -> gboolean {
        pending = 0;
        return Report(nullptr);
      },
      nullptr);
  return FALSE;
}

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  if (argc < 3) return 2;
  g_object_set(gtk_settings_get_default(), "gtk-cursor-blink", FALSE, "gtk-enable-animations", FALSE, nullptr);
  GOut = argv[2];
  GWindow = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(GWindow), argv[1]);
  gtk_window_set_default_size(GTK_WINDOW(GWindow), ClientWidth, ClientHeight);
  gtk_window_set_resizable(GTK_WINDOW(GWindow), FALSE);
  if (argc > 3) {
    int x = 0, y = 0;
    if (std::sscanf(argv[3], "%d,%d", &x, &y) == 2) gtk_window_move(GTK_WINDOW(GWindow), x, y);
  }
  GtkWidget* fixed = gtk_fixed_new();
  gtk_widget_set_size_request(fixed, ClientWidth, ClientHeight);
  gtk_container_add(GTK_CONTAINER(GWindow), fixed);

  PlaceWidgets(fixed);
  GtkWidget* native = Place(fixed, gtk_drawing_area_new(), Native);
  g_signal_connect(native, "draw", G_CALLBACK(DrawNative), nullptr);

  g_signal_connect(GWindow, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  g_signal_connect(GWindow, "configure-event", G_CALLBACK(Configured), nullptr);
  gtk_widget_show_all(GWindow);
  // Its own X window, inside the top-level's: a native child.
  gdk_window_ensure_native(gtk_widget_get_window(native));
  gtk_main();
  return 0;
}
