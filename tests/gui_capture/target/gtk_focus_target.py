#!/usr/bin/python3
# A GTK window for the activation tests, drawn in one colour while it is
# the active window and in another while it is not (its backdrop look).
#   gtk_focus_target.py X,Y
import sys

import gi

gi.require_version("Gtk", "3.0")
gi.require_version("Gdk", "3.0")
from gi.repository import Gdk, Gtk  # noqa: E402

CSS = b"#look { background-color: #00ff80; } #look:backdrop { background-color: #804000; }"

provider = Gtk.CssProvider()
provider.load_from_data(CSS)
Gtk.StyleContext.add_provider_for_screen(Gdk.Screen.get_default(), provider,
                                         Gtk.STYLE_PROVIDER_PRIORITY_APPLICATION)
window = Gtk.Window(title="Ostrane GTK target")
x, y = (int(v) for v in sys.argv[1].split(","))
window.move(x, y)
look = Gtk.Box()
look.set_name("look")
look.set_size_request(200, 150)
window.add(look)
window.connect("destroy", Gtk.main_quit)
window.show_all()
Gtk.main()
