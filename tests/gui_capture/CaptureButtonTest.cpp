// The capture button's steps, against a recording desktop: order, constants,
// the shrink and restore rules and the guarded end of a capture.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <optional>

#include "capture/GetWindowsHandleButton.h"
#include "platform/controls/FormReader.h"
#include "platform/controls/Forms.h"
#include "platform/desktop/Desktop.h"
#include "platform/desktop/DesktopBackend.h"

namespace {

using TClock = std::chrono::steady_clock;

// A fixed image standing for the window on the screen.
class TFakeSurface : public TDeviceSurface {
 public:
  TFakeSurface(int width, int height) : FWidth(width), FHeight(height) {}
  int Width() const override { return FWidth; }
  int Height() const override { return FHeight; }
  void ReadPixels(int x, int y, int width, int height, uint8_t* bgrx, ptrdiff_t stride) override {
    for (int row = 0; row < height; ++row)
      for (int col = 0; col < width; ++col) {
        uint8_t* p = bgrx + row * stride + col * 4;
        bool inside = x + col >= 0 && y + row >= 0 && x + col < FWidth && y + row < FHeight;
        uint32_t c = inside ? Pixel(x + col, y + row) : 0;
        p[0] = c & 0xFF, p[1] = (c >> 8) & 0xFF, p[2] = (c >> 16) & 0xFF, p[3] = 0;
      }
  }
  static uint32_t Pixel(int x, int y) {
    return static_cast<uint32_t>((x * 7) & 0xFF) << 16 | ((y * 5) & 0xFF) << 8 | 0x40;
  }

 private:
  int FWidth, FHeight;
};

struct TCall {
  std::string What;
  uint64_t Window = 0;
  bool FormVisible = false;
  int FormClientHeight = 0;
  TClock::time_point At;
};

// Records every call with the form's state at that moment.
class TRecordingDesktop : public TDesktopBackend {
 public:
  HWND Target = HWND(0x1234);
  RECT TargetRect{300, 200, 340, 230};
  bool ThrowOnActivate = false;
  bool SurfaceGone = false;  // the window vanishes between measuring and copying
  TForm* Form = nullptr;
  std::vector<TCall> Calls;
  POINT LastPoint;

  HWND WindowFromPoint(POINT point) override {
    LastPoint = point;
    Record("WindowFromPoint", HWND());
    return Target;
  }
  HWND DesktopWindow() override { return HWND(1); }
  bool WindowRect(HWND window, RECT& rect) override {
    Record("WindowRect", window);
    if (!(window == Target)) return false;
    rect = TargetRect;
    return true;
  }
  bool Activate(HWND window) override {
    Record("Activate", window);
    if (ThrowOnActivate && window == Target) throw EOutOfResources("Not enough timers available");
    return true;
  }
  bool Raise(HWND window) override {
    Record("Raise", window);
    return true;
  }
  std::unique_ptr<TDeviceSurface> WindowSurface(HWND window) override {
    Record("WindowSurface", window);
    if (!(window == Target) || SurfaceGone) return nullptr;
    return std::make_unique<TFakeSurface>(TargetRect.right - TargetRect.left, TargetRect.bottom - TargetRect.top);
  }

  // With a number, a watch of the screen that has settled at that look
  // (never for 0); none otherwise, and then the wait runs its full period.
  std::optional<int> SettledAtLook;
  RECT WatchedArea{};
  uint64_t WatchedOwn = 0;
  std::unique_ptr<TScreenSettling> WatchSettling(HWND target, const RECT& area, HWND own, const RECT&) override;

  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& c : Calls) names.push_back(c.What);
    return names;
  }
  const TCall& Find(const std::string& what, int nth = 0) const {
    for (const auto& c : Calls)
      if (c.What == what && nth-- == 0) return c;
    throw std::runtime_error("no call " + what);
  }

 private:
  void Record(const char* what, HWND window) {
    Calls.push_back({what, window.Value, Form && Form->Visible(), Form ? Form->ClientHeight() : -1, TClock::now()});
  }
};

class TFakeSettling : public TScreenSettling {
 public:
  TFakeSettling(TRecordingDesktop& desktop, int settledAt) : FDesktop(desktop), FSettledAt(settledAt) {}
  bool Settled() override {
    FDesktop.Calls.push_back({"Settled", 0, FDesktop.Form && FDesktop.Form->Visible(), 0, TClock::now()});
    return ++FLooks == FSettledAt;
  }

 private:
  TRecordingDesktop& FDesktop;
  int FSettledAt;
  int FLooks = 0;
};

std::unique_ptr<TScreenSettling> TRecordingDesktop::WatchSettling(HWND target, const RECT& area, HWND own,
                                                                  const RECT&) {
  if (!SettledAtLook) return nullptr;
  Record("WatchSettling", target);
  WatchedArea = area;
  WatchedOwn = own.Value;
  return std::make_unique<TFakeSettling>(*this, *SettledAtLook);
}

// The protected notifications, reachable as the platform calls them.
class TProbeButton : public TnbGetWindowsHandleButton {
 public:
  using TnbGetWindowsHandleButton::MouseDown;
  using TnbGetWindowsHandleButton::MouseUp;
  using TnbGetWindowsHandleButton::KeyPress;
  using TnbGetWindowsHandleButton::TnbGetWindowsHandleButton;
};

char GProgram[] = "capture_button_tests";
char* GArgv[] = {GProgram, nullptr};
int GArgc = 1;

class CaptureButtonTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto desktop = std::make_unique<TRecordingDesktop>();
    Desktop = desktop.get();
    FPrevious = SetDesktopBackend(std::move(desktop));
    Form = std::make_unique<TForm>(nullptr);
    Form->SetBounds(100, 100, 400, 300);
    Form->SetClientWidth(380);
    Form->SetClientHeight(250);
    Desktop->Form = Form.get();
    Button = new TProbeButton(Form.get());
    Button->SetParent(Form.get());
    Button->SetBounds(10, 10, 105, 25);
    Button->SetOnNewBitmap([this](TObject* sender, TBitmap* bitmap) {
      ++Events;
      EventSender = sender;
      EventBitmap = bitmap;
      EventWidth = bitmap->Width();
      EventHeight = bitmap->Height();
    });
    Form->Show();
    Application->ProcessMessages();
  }
  void TearDown() override {
    Form.reset();
    SetDesktopBackend(std::move(FPrevious));
    Screen->SetCursor(crDefault);
  }

  uint32_t BitmapPixel(TBitmap& bitmap, int x, int y) {
    const auto* row = static_cast<const uint8_t*>(bitmap.ScanLine(y));
    const uint8_t* p = row + x * (bitmap.BitsPerPixel() / 8);
    return p[2] << 16 | p[1] << 8 | p[0];
  }

  static inline TApplicationScope* GScope = nullptr;

 public:
  static void SetUpTestSuite() {
    if (!GScope) GScope = new TApplicationScope(GArgc, GArgv);
  }

 protected:
  TRecordingDesktop* Desktop = nullptr;
  std::unique_ptr<TForm> Form;
  TProbeButton* Button = nullptr;
  int Events = 0;
  TObject* EventSender = nullptr;
  TBitmap* EventBitmap = nullptr;
  int EventWidth = -1, EventHeight = -1;

 private:
  std::unique_ptr<TDesktopBackend> FPrevious;
};

}  // namespace

TEST_F(CaptureButtonTest, StartsWithHideWindow) { EXPECT_TRUE(Button->HideWindow()); }

TEST_F(CaptureButtonTest, LeftPressShrinksTheFormAndShowsTheHand) {
  Form->SetAutoScroll(true);
  Button->MouseDown(TMouseButton::mbLeft, ssLeft, 5, 5);
  EXPECT_EQ(Screen->Cursor(), crHandPoint);
  // A strip 30 wide; the height as low as the platform goes.
  EXPECT_LT(Form->ClientHeight(), 10);
  EXPECT_EQ(Form->ClientWidth(), 30);
  EXPECT_FALSE(Form->AutoScroll());
  EXPECT_TRUE(Desktop->Calls.empty());
  EXPECT_EQ(Events, 0);
}

TEST_F(CaptureButtonTest, LeftReleaseCapturesInTheDocumentedOrder) {
  Form->SetAutoScroll(true);
  Button->MouseDown(TMouseButton::mbLeft, ssLeft, 5, 5);
  Button->MouseUp(TMouseButton::mbLeft, 0, 50, 60);
  EXPECT_EQ(Screen->Cursor(), crDefault);
  // Looked up at the release point in screen coordinates, while still shrunk.
  EXPECT_EQ(Desktop->LastPoint, Button->ClientToScreen(POINT{50, 60}));
  EXPECT_LT(Desktop->Find("WindowFromPoint").FormClientHeight, 10);
  EXPECT_EQ(Desktop->Names(), (std::vector<std::string>{"WindowFromPoint", "WindowRect", "Activate", "Raise", "Raise",
                                                        "WindowSurface", "Activate", "Raise"}));
  const uint64_t target = Desktop->Target.Value;
  // Restored before the capture, hidden from activation to the copy.
  EXPECT_EQ(Desktop->Find("WindowRect").FormClientHeight, 250);
  EXPECT_TRUE(Desktop->Find("WindowRect").FormVisible);
  for (const char* step : {"Activate", "WindowSurface"}) {
    EXPECT_EQ(Desktop->Find(step).Window, target) << step;
    EXPECT_FALSE(Desktop->Find(step).FormVisible) << step;
  }
  EXPECT_EQ(Desktop->Find("Raise", 0).Window, target);
  EXPECT_EQ(Desktop->Find("Raise", 1).Window, target);
  // One timer period between raising and copying.
  EXPECT_GE(Desktop->Find("WindowSurface").At - Desktop->Find("Raise", 1).At, std::chrono::milliseconds(90));
  // Shown again, the button activated and the form raised.
  EXPECT_EQ(Desktop->Find("Activate", 1).Window, Button->Handle().Value);
  EXPECT_EQ(Desktop->Find("Raise", 2).Window, Form->Handle().Value);
  EXPECT_TRUE(Desktop->Find("Activate", 1).FormVisible);
  EXPECT_TRUE(Form->Visible());
  EXPECT_EQ(Form->ClientHeight(), 250);
  EXPECT_EQ(Form->ClientWidth(), 380);
  EXPECT_TRUE(Form->AutoScroll());

  ASSERT_EQ(Events, 1);
  EXPECT_EQ(EventSender, Button);
  EXPECT_EQ(EventWidth, 40);
  EXPECT_EQ(EventHeight, 30);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) ASSERT_EQ(BitmapPixel(*EventBitmap, x, y), TFakeSurface::Pixel(x, y)) << x << "," << y;
  EXPECT_FALSE(EventBitmap->Canvas().Locked());
}

TEST_F(CaptureButtonTest, RightAndMiddleButtonsDoNothing) {
  int downs = 0, ups = 0;
  Button->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int, int) { ++downs; };
  Button->OnMouseUp = [&](TObject*, TMouseButton, TShiftState, int, int) { ++ups; };
  for (TMouseButton b : {TMouseButton::mbRight, TMouseButton::mbMiddle}) {
    Button->MouseDown(b, 0, 5, 5);
    EXPECT_EQ(Screen->Cursor(), crDefault);
    EXPECT_EQ(Form->ClientHeight(), 250);
    Button->MouseUp(b, 0, 5, 5);
  }
  EXPECT_EQ(downs, 2);
  EXPECT_EQ(ups, 2);
  EXPECT_TRUE(Desktop->Calls.empty());
  EXPECT_EQ(Events, 0);
}

TEST_F(CaptureButtonTest, WithoutHideWindowTheSizeStaysButTheFormHidesForTheCopy) {
  Button->SetHideWindow(false);
  Button->MouseDown(TMouseButton::mbLeft, ssLeft, 5, 5);
  EXPECT_EQ(Form->ClientHeight(), 250);
  EXPECT_EQ(Screen->Cursor(), crHandPoint);
  Button->MouseUp(TMouseButton::mbLeft, 0, 5, 60);
  EXPECT_EQ(Desktop->Find("WindowFromPoint").FormClientHeight, 250);
  EXPECT_FALSE(Desktop->Find("WindowSurface").FormVisible);
  EXPECT_TRUE(Form->Visible());
  EXPECT_EQ(Events, 1);
}

TEST_F(CaptureButtonTest, ALowFormTakesTheValuesOfTheLastShrink) {
  // Never shrunk: the saved values are 0, 0 and false.
  Button->SetHideWindow(false);
  Form->SetAutoScroll(true);
  Form->SetClientHeight(5);
  ASSERT_EQ(Form->ClientHeight(), 5);
  Button->MouseDown(TMouseButton::mbLeft, ssLeft, 2, 2);
  Button->MouseUp(TMouseButton::mbLeft, 0, 2, 60);
  // The saved 0 x 0, as far as the platform goes (it keeps a pixel).
  EXPECT_FALSE(Form->AutoScroll());
  EXPECT_LE(Form->ClientHeight(), 1);
  EXPECT_LE(Desktop->Find("WindowRect").FormClientHeight, 1);
  // Ten pixels high counts as not shrunk: nothing is restored.
  Form->SetClientHeight(10);
  Form->SetAutoScroll(true);
  ASSERT_EQ(Form->ClientHeight(), 10);
  Button->MouseDown(TMouseButton::mbLeft, ssLeft, 2, 2);
  Button->MouseUp(TMouseButton::mbLeft, 0, 2, 60);
  EXPECT_TRUE(Form->AutoScroll());
  EXPECT_EQ(Form->ClientHeight(), 10);
}

// A release where no window is found, over the program's own form or
// where the button was (a plain click) captures nothing and raises no
// event, so the view keeps its image.
TEST_F(CaptureButtonTest, NoWindowOrTheOwnFormCapturesNothing) {
  Button->MouseDown(TMouseButton::mbLeft, ssLeft, 5, 5);
  Button->MouseUp(TMouseButton::mbLeft, 0, 5, 60);
  ASSERT_EQ(Events, 1);
  for (HWND target : {HWND(), Button->Handle(), Form->Handle()}) {
    SCOPED_TRACE(target.Value);
    Desktop->Target = target;
    Desktop->Calls.clear();
    Button->MouseDown(TMouseButton::mbLeft, ssLeft, 5, 5);
    Button->MouseUp(TMouseButton::mbLeft, 0, 5, 60);
    EXPECT_EQ(Desktop->Names(), (std::vector<std::string>{"WindowFromPoint"}));
    EXPECT_EQ(Events, 1);
    EXPECT_TRUE(Form->Visible());
    EXPECT_EQ(Form->ClientHeight(), 250);
    EXPECT_EQ(Screen->Cursor(), crDefault);
  }
  // A plain click: released where the button was, whatever lies there now.
  Desktop->Target = HWND(0x1234);
  Desktop->Calls.clear();
  Button->MouseDown(TMouseButton::mbLeft, ssLeft, 5, 5);
  Button->MouseUp(TMouseButton::mbLeft, 0, 100, 20);
  EXPECT_TRUE(Desktop->Calls.empty());
  EXPECT_EQ(Events, 1);
  EXPECT_EQ(Form->ClientHeight(), 250);
}

// Escape or a right press while the left button is held ends the drag: the
// form and the cursor as they were, and the release that follows does nothing.
TEST_F(CaptureButtonTest, EscapeOrARightPressCancelsTheDrag) {
  Form->SetAutoScroll(true);
  const std::function<void()> cancels[] = {
      [&] {
        char key = 27;
        Button->KeyPress(key);
        EXPECT_EQ(key, 0) << "taken";
      },
      [&] { Button->MouseDown(TMouseButton::mbRight, ssLeft | ssRight, 50, 60); }};
  for (const auto& cancel : cancels) {
    Button->MouseDown(TMouseButton::mbLeft, ssLeft, 5, 5);
    ASSERT_LT(Form->ClientHeight(), 10);
    cancel();
    EXPECT_EQ(Screen->Cursor(), crDefault);
    EXPECT_EQ(Form->ClientHeight(), 250);
    EXPECT_EQ(Form->ClientWidth(), 380);
    EXPECT_TRUE(Form->AutoScroll());
    Button->MouseUp(TMouseButton::mbRight, ssLeft, 50, 60);
    Button->MouseUp(TMouseButton::mbLeft, 0, 50, 60);
    EXPECT_TRUE(Desktop->Calls.empty());
    EXPECT_EQ(Events, 0);
  }
  // Escape outside a drag is the button's ordinary key.
  char key = 27;
  Button->KeyPress(key);
  EXPECT_EQ(key, 27);
}

TEST_F(CaptureButtonTest, AFailureDuringTheCaptureStillUnlocksAndShowsTheForm) {
  Desktop->ThrowOnActivate = true;
  TBitmap* bitmap = nullptr;
  Button->SetOnNewBitmap([&](TObject*, TBitmap* b) { bitmap = b; });
  Button->MouseDown(TMouseButton::mbLeft, ssLeft, 5, 5);
  EXPECT_THROW(Button->MouseUp(TMouseButton::mbLeft, 0, 5, 60), EOutOfResources);
  EXPECT_EQ(bitmap, nullptr);  // no event
  EXPECT_TRUE(Form->Visible());
  EXPECT_EQ(Desktop->Names().back(), "Raise");
  EXPECT_EQ(Desktop->Calls.back().Window, Form->Handle().Value);
  // The next capture works: the canvas was unlocked.
  Desktop->ThrowOnActivate = false;
  Button->MouseDown(TMouseButton::mbLeft, ssLeft, 5, 5);
  Button->MouseUp(TMouseButton::mbLeft, 0, 5, 60);
  ASSERT_NE(bitmap, nullptr);
  EXPECT_FALSE(bitmap->Canvas().Locked());
  EXPECT_EQ(BitmapPixel(*bitmap, 1, 1), TFakeSurface::Pixel(1, 1));
}

TEST_F(CaptureButtonTest, ACopyThatGetsNothingLeavesTheSizedBitmapWhite) {
  Desktop->TargetRect = RECT{10, 20, 17, 25};
  for (bool gone : {false, true}) {
    Desktop->SurfaceGone = gone;
    Button->MouseDown(TMouseButton::mbLeft, ssLeft, 5, 5);
    Button->MouseUp(TMouseButton::mbLeft, 0, 5, 60);
  }
  // The failed copy is not looked at: sized, filled white over the last
  // capture, handed on.
  ASSERT_EQ(Events, 2);
  EXPECT_EQ(EventWidth, 7);
  EXPECT_EQ(EventHeight, 5);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 7; ++x) ASSERT_EQ(BitmapPixel(*EventBitmap, x, y), 0xFFFFFFu) << x << "," << y;
  EXPECT_FALSE(EventBitmap->Canvas().Locked());
  EXPECT_TRUE(Form->Visible());
}

TEST_F(CaptureButtonTest, OutsideAFormThePressFailsWithAnInvalidCast) {
  TProbeButton orphan(nullptr);
  EXPECT_THROW(orphan.MouseDown(TMouseButton::mbLeft, ssLeft, 1, 1), EInvalidCast);
  orphan.SetHideWindow(false);
  orphan.MouseDown(TMouseButton::mbLeft, ssLeft, 1, 1);
  EXPECT_THROW(orphan.MouseUp(TMouseButton::mbLeft, 0, 1, 60), EInvalidCast);
  Screen->SetCursor(crDefault);
}

namespace {

class TCaptureTestForm : public TForm {
  OSTRANE_CLASS(TCaptureTestForm, TForm)
 public:
  explicit TCaptureTestForm(TComponent* owner) : TForm(owner) {
    PublishField("Capture", Capture);
    PublishMethod("CaptureNewBitmap", &TCaptureTestForm::CaptureNewBitmap);
    InitFromDescription();
  }
  void CaptureNewBitmap(TObject*, TBitmap*) { ++Events; }
  TnbGetWindowsHandleButton* Capture = nullptr;
  int Events = 0;
};

constexpr const char* CaptureTestFormText = R"(object CaptureTestForm: TCaptureTestForm
  Caption = 'capture test'
  object Capture: TnbGetWindowsHandleButton
    Left = 480
    Top = 8
    Width = 105
    Height = 25
    Caption = 'Get Control Image'
    TabOrder = 1
    HideWindow = False
    OnNewBitmap = CaptureNewBitmap
  end
end
)";

}  // namespace

TEST_F(CaptureButtonTest, AFormDescriptionSetsHideWindowAndTheHandler) {
  RegisterStandardComponents();
  RegisterCaptureComponents();
  RegisterFormResource(CaptureTestFormText);
  {
    TCaptureTestForm form(nullptr);
    ASSERT_NE(form.Capture, nullptr);
    EXPECT_EQ(form.Capture->ClassName(), "TnbGetWindowsHandleButton");
    EXPECT_FALSE(form.Capture->HideWindow());
    EXPECT_EQ(form.Capture->Caption(), "Get Control Image");
    ASSERT_TRUE(form.Capture->OnNewBitmap());
    form.Capture->OnNewBitmap()(form.Capture, nullptr);
    EXPECT_EQ(form.Events, 1);
  }
  UnregisterCaptureComponents();
  EXPECT_FALSE(GetClass("TnbGetWindowsHandleButton"));
  UnregisterFormResources();
  UnregisterStandardComponents();
}

TEST_F(CaptureButtonTest, RepeatedCapturesLeaveNoDeviceContextsBehind) {
  auto capture = [&] {
    Button->MouseDown(TMouseButton::mbLeft, ssLeft, 5, 5);
    Button->MouseUp(TMouseButton::mbLeft, 0, 5, 60);
  };
  capture();
  int live = GdiLiveObjectCount();
  capture();
  capture();
  EXPECT_EQ(GdiLiveObjectCount(), live);
  EXPECT_EQ(Events, 3);
}

// Watched from before the form hides; the copy comes at the first look
// that finds the screen settled, or after one timer period at most.
TEST_F(CaptureButtonTest, TheCopyWaitsForASettledScreenOneTimerPeriodAtMost) {
  for (int settledAt : {1, 3, 0}) {
    SCOPED_TRACE(settledAt);
    Desktop->Calls.clear();
    Desktop->SettledAtLook = settledAt;
    Button->MouseDown(TMouseButton::mbLeft, ssLeft, 5, 5);
    Button->MouseUp(TMouseButton::mbLeft, 0, 50, 60);
    std::vector<std::string> names = Desktop->Names();
    auto watch = std::find(names.begin(), names.end(), "WatchSettling");
    auto copy = std::find(names.begin(), names.end(), "WindowSurface");
    ASSERT_NE(watch, names.end());
    ASSERT_NE(copy, names.end());
    EXPECT_TRUE(Desktop->Find("WatchSettling").FormVisible);
    EXPECT_EQ(Desktop->Find("WatchSettling").Window, Desktop->Target.Value);
    EXPECT_EQ(Desktop->WatchedArea, Desktop->TargetRect);
    EXPECT_EQ(Desktop->WatchedOwn, Form->Handle().Value);
    EXPECT_EQ(std::vector<std::string>(watch + 1, watch + 4), (std::vector<std::string>{"Activate", "Raise", "Raise"}));
    long looks = std::count(watch, copy, "Settled");
    EXPECT_EQ(std::count(copy, names.end(), "Settled"), 0) << "looked after the copy";
    if (settledAt > 0) {
      EXPECT_EQ(looks, settledAt);
    } else {
      EXPECT_GT(looks, 3);
      EXPECT_GE(Desktop->Find("WindowSurface").At - Desktop->Find("Raise", 1).At, std::chrono::milliseconds(90));
    }
    EXPECT_FALSE(Desktop->Find("Settled").FormVisible);
  }
  EXPECT_EQ(Events, 3);
}
