// A window to capture: a top-level with child windows of known colours and
// a known pattern, all painted by the server from their backgrounds, so the
// program needs no drawing of its own (but for the child --late-paint adds).
//   ostrane_capture_target [--at X,Y] [--title TEXT] [--frame-extents L,R,T,B] [--focus-look] [--late-paint MS] [--cursor]
// --cursor gives its windows the pointer of CaptureTarget::Cursor*.
// It prints "ready WINDOW" once mapped and runs until killed or closed.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/shape.h>

#include <poll.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "tests/gui_capture/target/TargetLayout.h"

namespace {

unsigned long Pixel(Display* display, uint32_t rgb) {
  XColor color{};
  color.red = static_cast<unsigned short>(((rgb >> 16) & 0xFF) * 257);
  color.green = static_cast<unsigned short>(((rgb >> 8) & 0xFF) * 257);
  color.blue = static_cast<unsigned short>((rgb & 0xFF) * 257);
  color.flags = DoRed | DoGreen | DoBlue;
  XAllocColor(display, DefaultColormap(display, DefaultScreen(display)), &color);
  return color.pixel;
}

Pixmap PatternPixmap(Display* display, Window window, int width, int height) {
  int screen = DefaultScreen(display);
  int depth = DefaultDepth(display, screen);
  Pixmap pixmap = XCreatePixmap(display, window, width, height, depth);
  XImage* image =
      XCreateImage(display, DefaultVisual(display, screen), depth, ZPixmap, 0, nullptr, width, height, 32, 0);
  image->data = static_cast<char*>(std::calloc(static_cast<size_t>(image->bytes_per_line) * height, 1));
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) XPutPixel(image, x, y, Pixel(display, CaptureTarget::PatternPixel(x, y)));
  GC gc = XCreateGC(display, pixmap, 0, nullptr);
  XPutImage(display, pixmap, gc, image, 0, 0, 0, 0, width, height);
  XFreeGC(display, gc);
  XDestroyImage(image);
  return pixmap;
}

// Opaque: a red frame one pixel wide round green.
Cursor FramedCursor(Display* display, Window window) {
  using namespace CaptureTarget;
  unsigned char frame[CursorSize], full[CursorSize];
  for (int y = 0; y < CursorSize; ++y) {
    frame[y] = y == 0 || y == CursorSize - 1 ? 0xFF : 0x81;
    full[y] = 0xFF;
  }
  Pixmap source = XCreateBitmapFromData(display, window, reinterpret_cast<char*>(frame), CursorSize, CursorSize);
  Pixmap mask = XCreateBitmapFromData(display, window, reinterpret_cast<char*>(full), CursorSize, CursorSize);
  XColor red{}, green{};
  red.red = 0xFFFF;
  green.green = 0xFFFF;
  red.flags = green.flags = DoRed | DoGreen | DoBlue;
  Cursor cursor = XCreatePixmapCursor(display, source, mask, &red, &green, CursorHotX, CursorHotY);
  XFreePixmap(display, source);
  XFreePixmap(display, mask);
  return cursor;
}

}  // namespace

int main(int argc, char** argv) {
  int atX = 100, atY = 100;
  std::string title = CaptureTarget::Title;
  std::vector<long> extents;
  bool focusLook = false, framedCursor = false;
  int latePaintMs = -1;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--focus-look")) focusLook = true;
    if (!std::strcmp(argv[i], "--cursor")) framedCursor = true;
  }
  for (int i = 1; i + 1 < argc; i += 2) {
    if (!std::strcmp(argv[i], "--at")) std::sscanf(argv[i + 1], "%d,%d", &atX, &atY);
    if (!std::strcmp(argv[i], "--title")) title = argv[i + 1];
    if (!std::strcmp(argv[i], "--late-paint")) latePaintMs = std::atoi(argv[i + 1]);
    if (!std::strcmp(argv[i], "--frame-extents")) {
      long l, r, t, b;
      if (std::sscanf(argv[i + 1], "%ld,%ld,%ld,%ld", &l, &r, &t, &b) == 4) extents = {l, r, t, b};
    }
  }
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "no display\n");
    return 1;
  }
  int screen = DefaultScreen(display);
  Window root = RootWindow(display, screen);
  XSetWindowAttributes attributes{};
  attributes.background_pixel = Pixel(display, CaptureTarget::Background);
  Window top = XCreateWindow(display, root, atX, atY, CaptureTarget::Width, CaptureTarget::Height, 0, CopyFromParent,
                             InputOutput, CopyFromParent, CWBackPixel, &attributes);
  if (framedCursor) XDefineCursor(display, top, FramedCursor(display, top));
  XSizeHints hints{};
  hints.flags = USPosition | PPosition;
  hints.x = atX;
  hints.y = atY;
  XSetWMNormalHints(display, top, &hints);
  XStoreName(display, top, title.c_str());
  Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
  XChangeProperty(display, top, XInternAtom(display, "_NET_WM_NAME", False), utf8, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(title.data()), static_cast<int>(title.size()));
  if (!extents.empty())
    XChangeProperty(display, top, XInternAtom(display, "_GTK_FRAME_EXTENTS", False), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(extents.data()), 4);
  Atom deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
  XSetWMProtocols(display, top, &deleteWindow, 1);

  std::vector<Window> children;
  for (const auto& child : CaptureTarget::Children) {
    Window parent = child.Parent < 0 ? top : children[child.Parent];
    XSetWindowAttributes a{};
    unsigned long mask = CWBorderPixel;
    a.border_pixel = Pixel(display, CaptureTarget::BorderColor);
    Window w = XCreateWindow(display, parent, child.X, child.Y, child.Width, child.Height, child.Border, CopyFromParent,
                             InputOutput, CopyFromParent, mask, &a);
    if (child.Color == CaptureTarget::Patterned) {
      Pixmap pattern = PatternPixmap(display, w, child.Width, child.Height);
      XSetWindowBackgroundPixmap(display, w, pattern);
      XFreePixmap(display, pattern);
    } else {
      XSetWindowBackground(display, w, Pixel(display, child.Color));
    }
    XStoreName(display, w, child.Name);
    children.push_back(w);
  }
  XMapSubwindows(display, children[3]);
  XMapSubwindows(display, top);

  // Never found by the pointer: created over red (unmapped) and green (input only).
  XSetWindowAttributes hiddenAttributes{};
  hiddenAttributes.background_pixel = Pixel(display, 0xFF00FF);
  XCreateWindow(display, children[0], CaptureTarget::HiddenX - 20, CaptureTarget::HiddenY - 20,
                CaptureTarget::HiddenWidth, CaptureTarget::HiddenHeight, 0, CopyFromParent, InputOutput, CopyFromParent,
                CWBackPixel, &hiddenAttributes);
  Window inputOnly = XCreateWindow(display, children[1], CaptureTarget::InputOnlyX - 140,
                                   CaptureTarget::InputOnlyY - 20, CaptureTarget::InputOnlyWidth,
                                   CaptureTarget::InputOnlyHeight, 0, 0, InputOnly, CopyFromParent, 0, nullptr);
  XMapWindow(display, inputOnly);

  XSetWindowAttributes shapedAttributes{};
  shapedAttributes.background_pixel = Pixel(display, 0xFF00FF);
  Window passThrough = XCreateWindow(display, top, CaptureTarget::PassThroughX, CaptureTarget::PassThroughY,
                                     CaptureTarget::PassThroughWidth, CaptureTarget::PassThroughHeight, 0,
                                     CopyFromParent, InputOutput, CopyFromParent, CWBackPixel, &shapedAttributes);
  XShapeCombineRectangles(display, passThrough, ShapeInput, 0, 0, nullptr, 0, ShapeSet, Unsorted);
  XStoreName(display, passThrough, "target pass-through");
  shapedAttributes.background_pixel = Pixel(display, 0xFF8000);
  Window notched = XCreateWindow(display, top, CaptureTarget::NotchedX, CaptureTarget::NotchedY,
                                 CaptureTarget::NotchedWidth, CaptureTarget::NotchedHeight, 0, CopyFromParent,
                                 InputOutput, CopyFromParent, CWBackPixel, &shapedAttributes);
  XRectangle rightHalf{static_cast<short>(CaptureTarget::NotchedWidth / 2), 0,
                       static_cast<unsigned short>(CaptureTarget::NotchedWidth / 2),
                       static_cast<unsigned short>(CaptureTarget::NotchedHeight)};
  XShapeCombineRectangles(display, notched, ShapeBounding, 0, 0, &rightHalf, 1, ShapeSet, Unsorted);
  XStoreName(display, notched, "target notched");
  XMapWindow(display, passThrough);
  XMapWindow(display, notched);

  Window look = 0;
  if (focusLook) {
    look = XCreateSimpleWindow(display, top, CaptureTarget::FocusLookX, CaptureTarget::FocusLookY,
                               CaptureTarget::FocusLookWidth, CaptureTarget::FocusLookHeight, 0, 0,
                               Pixel(display, CaptureTarget::UnfocusedColor));
    XStoreName(display, look, CaptureTarget::FocusLookName);
    XMapWindow(display, look);
  }

  Window late = 0;
  GC lateGc = nullptr;
  if (latePaintMs >= 0) {
    late = XCreateSimpleWindow(display, top, CaptureTarget::LatePaintX, CaptureTarget::LatePaintY,
                               CaptureTarget::LatePaintWidth, CaptureTarget::LatePaintHeight, 0, 0,
                               Pixel(display, CaptureTarget::Background));
    XStoreName(display, late, CaptureTarget::LatePaintName);
    XSelectInput(display, late, ExposureMask);
    lateGc = XCreateGC(display, late, 0, nullptr);
    XSetForeground(display, lateGc, Pixel(display, CaptureTarget::LatePaintColor));
    XMapWindow(display, late);
  }

  XSelectInput(display, top, StructureNotifyMask | PropertyChangeMask | (focusLook ? FocusChangeMask : 0));
  if (focusLook) {
    // As toolkits do: the time of the last user input, here the present,
    // which a manager preventing focus stealing weighs a request against.
    Atom userTime = XInternAtom(display, "_NET_WM_USER_TIME", False);
    XChangeProperty(display, top, userTime, XA_CARDINAL, 32, PropModeAppend, nullptr, 0);
    XEvent stamp;
    XWindowEvent(display, top, PropertyChangeMask, &stamp);
    long now = static_cast<long>(stamp.xproperty.time);
    XChangeProperty(display, top, userTime, XA_CARDINAL, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&now),
                    1);
  }
  XMapWindow(display, top);
  // When the late child is to be painted; none while nothing is owed.
  std::optional<std::chrono::steady_clock::time_point> paintAt;
  for (XEvent event;;) {
    if (paintAt && !XPending(display)) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*paintAt - std::chrono::steady_clock::now());
      pollfd connection{ConnectionNumber(display), POLLIN, 0};
      if (left.count() <= 0 || poll(&connection, 1, static_cast<int>(left.count()) + 1) == 0) {
        XFillRectangle(display, late, lateGc, 0, 0, CaptureTarget::LatePaintWidth, CaptureTarget::LatePaintHeight);
        XFlush(display);
        paintAt.reset();
        continue;
      }
    }
    XNextEvent(display, &event);
    if (event.type == Expose && event.xexpose.window == late)
      paintAt = std::chrono::steady_clock::now() + std::chrono::milliseconds(latePaintMs);
    if ((event.type == FocusIn || event.type == FocusOut) && look) {
      bool focused = event.type == FocusIn && event.xfocus.detail != NotifyPointer;
      XSetWindowBackground(display, look,
                           Pixel(display, focused ? CaptureTarget::FocusedColor : CaptureTarget::UnfocusedColor));
      XClearWindow(display, look);
      XFlush(display);
    }
    if (event.type == MapNotify && event.xmap.window == top) {
      std::printf("ready %lu\n", top);
      std::fflush(stdout);
    }
    if (event.type == ClientMessage && static_cast<Atom>(event.xclient.data.l[0]) == deleteWindow) break;
  }
  XCloseDisplay(display);
  return 0;
}
