// A form moved to a screen of another resolution: the system's
// WM_DPICHANGED, as it sends it to a per-monitor aware program, rescales the
// form, its controls and its font, and places it where the system asks.

#include <gtest/gtest.h>

#include <cstdint>

#include "platform/controls/Forms.h"
#include "platform/controls/StdCtrls.h"
#include "platform/controls/win32/Win32Bridge.h"

// DpiMessage.cpp: WM_DPICHANGED with a suggested place at (left, top).
void SendDpiChanged(uint64_t window, int dpi, int left, int top);

TEST(FormDpi, AScreenOfAnotherDpiRescalesTheFormAndBackAgain) {
  int argc = 0;
  TApplicationScope scope(argc, nullptr);
  const int dpi = Screen->PixelsPerInch();
  TForm form(nullptr);
  auto* button = new TButton(&form);
  button->SetParent(&form);
  button->SetBounds(8, 8, 75, 25);
  form.SetClientWidth(300);
  form.SetClientHeight(200);
  form.SetBounds(40, 30, form.Width(), form.Height());

  struct TCase {
    int Dpi;
    int Left, Top;
  };
  for (const TCase& c : {TCase{dpi * 2, 500, 400}, TCase{dpi * 3 / 2, 60, 50}, TCase{dpi, 40, 30}}) {
    SCOPED_TRACE(c.Dpi);
    SendDpiChanged(form.Impl().Window(), c.Dpi, c.Left, c.Top);
    EXPECT_EQ(form.ClientWidth(), MulDiv(300, c.Dpi, dpi));
    EXPECT_EQ(form.ClientHeight(), MulDiv(200, c.Dpi, dpi));
    EXPECT_EQ(form.Font().Height, MulDiv(-11, c.Dpi, dpi));
    EXPECT_EQ(button->Left(), MulDiv(8, c.Dpi, dpi));
    EXPECT_EQ(button->Width(), MulDiv(75, c.Dpi, dpi));
    EXPECT_EQ(button->Height(), MulDiv(25, c.Dpi, dpi));
    // The system's place, the form's own size.
    EXPECT_EQ(form.Left(), c.Left);
    EXPECT_EQ(form.Top(), c.Top);
  }
}
