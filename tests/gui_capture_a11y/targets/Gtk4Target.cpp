// A GTK 4 program of known widgets for the accessibility capture tests:
//   ostrane_gtk4_target TITLE OUTFILE [X,Y]
// Once shown it writes "name x y width height" for each widget, in the
// screen's pixels, to OUTFILE (renamed into place when complete), and as
// "name-inside" the widget's inside (within its border and padding), which
// is what GTK 4 reports on the accessibility bus. GTK 4 leaves the window's
// place to the window manager; X,Y is asked of the X server directly.

#include <gdk/x11/gdkx.h>
#include <gtk/gtk.h>

#include <cmath>

#include "tests/gui_capture_a11y/targets/GtkWidgets.h"

namespace {

using namespace AccessibleTarget;

int GAtX = -1, GAtY = -1;

Window XidOf(GtkWidget* window) { return gdk_x11_surface_get_xid(gtk_native_get_surface(GTK_NATIVE(window))); }
Display* XDisplayOf(GtkWidget* window) { return gdk_x11_display_get_xdisplay(gtk_widget_get_display(window)); }

gboolean Report(gpointer) {
  Display* display = XDisplayOf(GWindow);
  int originX = 0, originY = 0;
  Window child = 0;
  XTranslateCoordinates(display, XidOf(GWindow), DefaultRootWindow(display), 0, 0, &originX, &originY, &child);
  // The window's widget may lie inside its surface (a shadow, a title bar of its own).
  double offsetX = 0, offsetY = 0;
  gtk_native_get_surface_transform(GTK_NATIVE(GWindow), &offsetX, &offsetY);
  const int scale = gtk_widget_get_scale_factor(GWindow);
  WriteReport([&](FILE* out) {
    auto write = [&](const std::string& name, double x, double y, double width, double height) {
      std::fprintf(out, "%s %d %d %d %d\n", name.c_str(), originX + int(std::lround(scale * (offsetX + x))),
                   originY + int(std::lround(scale * (offsetY + y))), int(std::lround(scale * width)),
                   int(std::lround(scale * height)));
    };
    for (const TPlaced& placed : GPlaced) {
      graphene_rect_t bounds;
      if (gtk_widget_compute_bounds(placed.Widget, GWindow, &bounds))
        write(placed.Name, bounds.origin.x, bounds.origin.y, bounds.size.width, bounds.size.height);
      graphene_point_t inside;
      const graphene_point_t origin = GRAPHENE_POINT_INIT(0, 0);
      if (gtk_widget_compute_point(placed.Widget, GWindow, &origin, &inside))
        write(std::string(placed.Name) + "-inside", inside.x, inside.y, gtk_widget_get_width(placed.Widget),
              gtk_widget_get_height(placed.Widget));
    }
  });
  return G_SOURCE_REMOVE;
}

// Moved where asked once mapped, then reported a while after that; again
// every second, as the window manager may still move it.
gboolean MoveWhereAsked(gpointer) {
  if (GAtX >= 0) XMoveWindow(XDisplayOf(GWindow), XidOf(GWindow), GAtX, GAtY);
  g_timeout_add(300, Report, nullptr);
  return G_SOURCE_REMOVE;
}

gboolean Again(gpointer) {
  Report(nullptr);
  return G_SOURCE_CONTINUE;
}

void Activate(GtkApplication* app, gpointer title) {
  GWindow = gtk_application_window_new(app);
  gtk_window_set_title(GTK_WINDOW(GWindow), static_cast<const char*>(title));
  gtk_window_set_resizable(GTK_WINDOW(GWindow), FALSE);
  GtkWidget* fixed = gtk_fixed_new();
  gtk_widget_set_size_request(fixed, ClientWidth, ClientHeight);
  gtk_window_set_child(GTK_WINDOW(GWindow), fixed);
  PlaceWidgets(fixed);
  gtk_window_present(GTK_WINDOW(GWindow));
  g_timeout_add(200, MoveWhereAsked, nullptr);
  g_timeout_add(1000, Again, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  GOut = argv[2];
  if (argc > 3) std::sscanf(argv[3], "%d,%d", &GAtX, &GAtY);
  // Drawn with cairo: the virtual display has only software GL, slow to
  // start on busy cores and now and then never showing the window.
  g_setenv("GSK_RENDERER", "cairo", FALSE);
  g_object_set(gtk_settings_get_default(), "gtk-cursor-blink", FALSE, "gtk-enable-animations", FALSE, nullptr);
  GtkApplication* app = gtk_application_new(nullptr, G_APPLICATION_NON_UNIQUE);
  g_signal_connect(app, "activate", G_CALLBACK(Activate), argv[1]);
  int noArgs = 1;
  int status = g_application_run(G_APPLICATION(app), noArgs, argv);
  g_object_unref(app);
  return status;
}
