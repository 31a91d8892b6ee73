#pragma once
// What the GTK 3 and the GTK 4 target build alike: the widgets of
// AccessibleLayout.h on a fixed container, the list of what they report,
// and the report file. Include after <gtk/gtk.h>; the few calls the two
// versions name differently are chosen here, once.

#include <cstdio>
#include <string>
#include <vector>

#include "tests/gui_capture_a11y/targets/AccessibleLayout.h"

namespace AccessibleTarget {

struct TPlaced {
  const char* Name;
  GtkWidget* Widget;
};
inline std::vector<TPlaced> GPlaced;
inline std::string GOut;
inline GtkWidget* GWindow = nullptr;

#if GTK_MAJOR_VERSION >= 4
// Captures are compared with what showed before: nothing takes the focus.
inline void Still(GtkWidget* widget) { gtk_widget_set_focusable(widget, FALSE); }
inline void SetFrameChild(GtkWidget* frame, GtkWidget* child) { gtk_frame_set_child(GTK_FRAME(frame), child); }
inline void SetEntryText(GtkWidget* entry, const char* text) { gtk_editable_set_text(GTK_EDITABLE(entry), text); }
#else
inline void Still(GtkWidget* widget) { gtk_widget_set_can_focus(widget, FALSE); }
inline void SetFrameChild(GtkWidget* frame, GtkWidget* child) { gtk_container_add(GTK_CONTAINER(frame), child); }
inline void SetEntryText(GtkWidget* entry, const char* text) { gtk_entry_set_text(GTK_ENTRY(entry), text); }
#endif

inline GtkWidget* Place(GtkWidget* fixed, GtkWidget* widget, const TWidget& at) {
  Still(widget);
  gtk_widget_set_size_request(widget, at.Width, at.Height);
  gtk_fixed_put(GTK_FIXED(fixed), widget, at.X, at.Y);
  GPlaced.push_back({at.Name, widget});
  return widget;
}

// Every widget of the layout but the native child, which only GTK 3 has.
inline void PlaceWidgets(GtkWidget* fixed) {
  Place(fixed, gtk_button_new_with_label("Press"), Button);
  GtkWidget* frame = Place(fixed, gtk_frame_new("Group"), Group);
  GtkWidget* inner = gtk_fixed_new();
  SetFrameChild(frame, inner);
  GtkWidget* nested = gtk_button_new_with_label("Nested");
  Still(nested);
  gtk_widget_set_size_request(nested, Nested.Width, Nested.Height);
  gtk_fixed_put(GTK_FIXED(inner), nested, Nested.X, Nested.Y - 16);
  GPlaced.push_back({Nested.Name, nested});
  Place(fixed, gtk_check_button_new_with_label("Check"), CheckBox);
  SetEntryText(Place(fixed, gtk_entry_new(), Entry), "Some text");
  Place(fixed, gtk_label_new("Plain label"), Label);
}

// Writes the report through WRITE(FILE*) into GOut, renamed into place when
// complete.
template <typename TWrite>
void WriteReport(TWrite write) {
  std::string temp = GOut + ".part";
  FILE* out = std::fopen(temp.c_str(), "w");
  if (!out) return;
  write(out);
  std::fclose(out);
  std::rename(temp.c_str(), GOut.c_str());
}

}  // namespace AccessibleTarget
