// The main window in process: what its description makes of it (components,
// actions with their stored shortcuts, the pop-up menu's items as shown) and
// the enabling rules of its handlers, checked on the components themselves.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPalette>
#include <chrono>
#include <fstream>
#include <iterator>

#include "about/nbAboutBoxAction.h"
#include "app/Ostrane_frm.h"
#include "platform/clipboard/Clipboard.h"
#include "platform/controls/DesktopColors.h"
#include "platform/controls/FormReader.h"
#include "platform/controls/Forms.h"
#include "platform/graphics/Picture.h"
#include "tests/gui_support/TestDisplay.h"

// Generated from the main window's description.
void RegisterMainFormDescription();

namespace {

char GProgram[] = "main_form_tests";
char* GArgv[] = {GProgram, nullptr};
int GArgc = 1;

class MainFormTest : public ::testing::Test {
 public:
  static void SetUpTestSuite() {
    if (!GScope) GScope = new TApplicationScope(GArgc, GArgv);
  }

 protected:
  void SetUp() override {
    RegisterStandardComponents();
    RegisterCaptureComponents();
    InitializeAboutBoxUnit();
    RegisterMainFormDescription();
    Form = std::make_unique<TForm1>(nullptr);
    Form->Show();
    Application->ProcessMessages();
  }
  void TearDown() override {
    Form.reset();
    UnregisterFormResources();
    FinalizeAboutBoxUnit();
    UnregisterCaptureComponents();
    UnregisterStandardComponents();
  }

  static void Fill(TBitmap& bitmap, int width, int height, TColor color) {
    bitmap.SetSize(width, height);
    bitmap.Canvas().Brush().SetColor(color);
    bitmap.Canvas().FillRect(RECT{0, 0, width, height});
  }

  static inline TApplicationScope* GScope = nullptr;
  std::unique_ptr<TForm1> Form;
};

// The properties of one described object that a user sees or that wire
// the window up, against the component made from it.
void ExpectAsDescribed(TForm1& form, const TFormObject& object, TComponent& component) {
  auto* control = dynamic_cast<TControl*>(&component);
  auto* action = dynamic_cast<TAction*>(&component);
  auto* item = dynamic_cast<TMenuItem*>(&component);
  auto* capture = dynamic_cast<TnbGetWindowsHandleButton*>(&component);
  for (const TFormProperty& p : object.Properties) {
    SCOPED_TRACE(object.Name + "." + p.Name);
    const TFormValue& v = p.Value;
    if (p.Name == "Caption") {
      EXPECT_EQ(control ? control->Caption() : action ? action->Caption() : item->Caption(), v.AsString());
    } else if (p.Name == "TabOrder") {
      EXPECT_EQ(control->TabOrder(), v.AsInt());
    } else if (p.Name == "Category") {
      EXPECT_EQ(action->Category(), v.AsString());
    } else if (p.Name == "ShortCut") {
      EXPECT_EQ(action->ShortCut(), v.AsInt());
    } else if (p.Name == "Action") {
      EXPECT_EQ(control ? control->Action() : item->Action(), form.FindComponent(v.AsIdentifier()));
    } else if (p.Name == "PopupMenu") {
      EXPECT_EQ(control->PopupMenu(), form.FindComponent(v.AsIdentifier()));
    } else if (p.Name == "KeyPreview") {
      EXPECT_EQ(form.KeyPreview(), v.AsBoolean());
    } else if (p.Name == "HideWindow") {
      EXPECT_EQ(capture->HideWindow(), v.AsBoolean());
    } else if (p.Name == "OnNewBitmap") {
      EXPECT_TRUE(capture->OnNewBitmap());
    } else if (p.Name == "OnClick") {
      EXPECT_TRUE(control->OnClick);
    } else if (p.Name == "OnExecute") {
      EXPECT_TRUE(action->OnExecute);
    } else if (p.Name == "OnUpdate") {
      EXPECT_TRUE(action->OnUpdate);
    }
  }
}

// Every object of the description becomes a component of its class, nested
// controls get their parents, and the properties hold what it says.
void ExpectChildrenAsDescribed(TForm1& form, const TFormObject& parent, TComponent& parentComponent, int& count) {
  for (const TFormObject& object : parent.Children) {
    SCOPED_TRACE(object.Name);
    TComponent* component = form.FindComponent(object.Name);
    ASSERT_NE(component, nullptr);
    EXPECT_EQ(component->ClassName(), object.ClassName);
    if (auto* control = dynamic_cast<TControl*>(component)) {
      EXPECT_EQ(control->Parent(), dynamic_cast<TControl*>(&parentComponent));
    }
    if (auto* action = dynamic_cast<TAction*>(component)) {
      EXPECT_EQ(action->ActionList(), dynamic_cast<TActionList*>(&parentComponent));
    }
    ExpectAsDescribed(form, object, *component);
    ++count;
    ExpectChildrenAsDescribed(form, object, *component, count);
  }
}

std::string ReadText(const std::string& fileName) {
  std::ifstream in(fileName, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

TEST_F(MainFormTest, ComponentsActionsAndShortcutsAsDescribed) {
  const TFormObject description = ParseFormDescription(ReadText(MAIN_FORM_DESCRIPTION));
  ASSERT_EQ(description.ClassName, "TForm1");
  ExpectAsDescribed(*Form, description, *Form);
  EXPECT_EQ(Form->Caption(), "Ostrane");
  int count = 0;
  ExpectChildrenAsDescribed(*Form, description, *Form, count);
  EXPECT_EQ(count, 21) << "the window's components, in the description";
  // Beside them the window makes its zoom commands (six actions in its
  // list, four menu items and a separator), the line showing the zoom, and
  // the delayed captures' and the pointer's menu items with a separator.
  EXPECT_EQ(Form->ComponentCount(), count + 16);
  struct TZoomRow {
    TAction* Action;
    const char* Caption;
    const char* ShortCutText;
  };
  for (const TZoomRow& row : {TZoomRow{Form->ZoomIn_Action1, "Zoom In", "Ctrl+Plus"},
                              TZoomRow{Form->ZoomIn_Action2, "ZoomIn_Action2", "Ctrl+Num Plus"},
                              TZoomRow{Form->ZoomOut_Action1, "Zoom Out", "Ctrl+Minus"},
                              TZoomRow{Form->ZoomOut_Action2, "ZoomOut_Action2", "Ctrl+Num Minus"},
                              TZoomRow{Form->ActualSize_Action, "Actual Size", "Ctrl+0"},
                              TZoomRow{Form->Fit_Action, "Fit", "Ctrl+9"}}) {
    ASSERT_NE(row.Action, nullptr) << row.Caption;
    EXPECT_EQ(row.Action->Caption(), row.Caption);
    EXPECT_EQ(ShortCutToText(row.Action->ShortCut()), row.ShortCutText);
    EXPECT_EQ(row.Action->ActionList(), Form->ActionList1);
  }
  EXPECT_EQ(Form->ViewStatus->Parent(), Form.get());
}

TEST_F(MainFormTest, PopupMenuItemsShowTheirActions) {
  struct TItemRow {
    TMenuItem* Item;
    TBasicAction* Action;
    const char* Caption;
    const char* ShortCutText;
  };
  // The capture items, made by the window, follow the Save item; the zoom
  // commands' go before the About item.
  const TItemRow items[] = {
      {Form->c1, Form->ImageCopy_Action1, "Copy", "Ctrl+C"},
      {Form->Paste1, Form->ImagePaste_Action1, "Paste", "Ctrl+V"},
      {Form->N1, nullptr, "-", ""},
      {Form->ImageSaveAction1, Form->ImageSave_Action, "Save", ""},
      {nullptr, nullptr, "-", ""},
      {Form->CaptureIn3Seconds1, nullptr, "Capture in 3 Seconds", ""},
      {Form->CaptureIn10Seconds1, nullptr, "Capture in 10 Seconds", ""},
      {Form->IncludePointer1, nullptr, "Include Pointer", ""},
      {nullptr, nullptr, "-", ""},
      {nullptr, Form->ZoomIn_Action1, "Zoom In", "Ctrl+Plus"},
      {nullptr, Form->ZoomOut_Action1, "Zoom Out", "Ctrl+Minus"},
      {nullptr, Form->ActualSize_Action, "Actual Size", "Ctrl+0"},
      {nullptr, Form->Fit_Action, "Fit", "Ctrl+9"},
      {Form->N2, nullptr, "-", ""},
      {Form->About1, Form->Action_nbAboutBox1, "About...", "F1"},
  };
  TMenuItem& root = Form->PopupMenu1->Items();
  ASSERT_EQ(root.Count(), static_cast<int>(std::size(items)));
  for (int i = 0; i < root.Count(); ++i) {
    TItemRow row = items[i];
    if (!row.Item) row.Item = root.Items(i);
    EXPECT_EQ(root.Items(i), row.Item) << i;
    EXPECT_EQ(row.Item->Action(), row.Action) << i;
    EXPECT_EQ(row.Item->Caption(), row.Caption) << i;
    EXPECT_EQ(row.Item->IsLine(), std::string(row.Caption) == "-") << i;
    EXPECT_EQ(ShortCutToText(row.Item->ShortCut()), row.ShortCutText) << i;
  }
  // "Include Pointer" is off at start and turns the button's option on and off.
  EXPECT_FALSE(Form->IncludePointer1->Checked());
  Form->IncludePointer1->Click();
  EXPECT_TRUE(Form->IncludePointer1->Checked());
  EXPECT_TRUE(Form->nbGetWindowsHandleButton1->IncludePointer());
  Form->IncludePointer1->Click();
  EXPECT_FALSE(Form->nbGetWindowsHandleButton1->IncludePointer());
}

TEST_F(MainFormTest, CopyAndSaveFollowTheViewAndPasteTheClipboard) {
  TBitmap empty;
  Clipboard().Assign(empty);  // leaves the clipboard without an image
  auto enabled = [&] {
    Application->DoIdle();
    return std::vector<bool>{Form->ImageCopy_Action1->Enabled(),
                             Form->ImageCopy_Action2->Enabled(),
                             Form->ImageSave_Action->Enabled(),
                             Form->CopyToClipboard_UIButton->Enabled(),
                             Form->Save_UIButton->Enabled(),
                             Form->c1->Enabled(),
                             Form->ImageSaveAction1->Enabled(),
                             Form->ImagePaste_Action1->Enabled(),
                             Form->ImagePaste_Action2->Enabled(),
                             Form->ReadFromClipboard_UIButton->Enabled(),
                             Form->Paste1->Enabled()};
  };
  const std::vector<bool> none(11, false);
  std::vector<bool> copyOnly(11, true), all(11, true);
  for (int i = 7; i < 11; ++i) copyOnly[i] = false;
  EXPECT_EQ(enabled(), none);
  EXPECT_TRUE(Form->Open_UIButton->Enabled());
  EXPECT_TRUE(Form->nbGetWindowsHandleButton1->Enabled());

  // A capture into the view: Copy and Save, nothing on the clipboard yet.
  TBitmap captured;
  Fill(captured, 3, 2, clRed);
  Form->nbGetWindowsHandleButton1NewBitmap(Form->nbGetWindowsHandleButton1, &captured);
  EXPECT_EQ(Form->Image1->Picture().Bitmap().Width(), 3);
  EXPECT_EQ(enabled(), copyOnly);
  Form->ImageCopy_Action2->Execute();
  EXPECT_EQ(enabled(), all);

  // A new-bitmap event with an empty bitmap (nothing found before any
  // capture) empties the view; the clipboard keeps its image.
  Form->nbGetWindowsHandleButton1NewBitmap(Form->nbGetWindowsHandleButton1, &empty);
  EXPECT_TRUE(Form->Image1->Picture().Bitmap().Empty());
  std::vector<bool> pasteOnly(11, false);
  for (int i = 7; i < 11; ++i) pasteOnly[i] = true;
  EXPECT_EQ(enabled(), pasteOnly);
  // The disabled copy does nothing; the paste brings the image back.
  Form->ImageCopy_Action1->Execute();
  EXPECT_TRUE(Clipboard().HasFormat(CF_BITMAP));
  Form->ImagePaste_Action2->Execute();
  EXPECT_EQ(Form->Image1->Picture().Bitmap().Width(), 3);
  EXPECT_EQ(Form->Image1->Picture().Bitmap().Height(), 2);

  // Text on the clipboard: Paste disabled, the view stays.
  Clipboard().SetAsText("text");
  EXPECT_EQ(enabled(), copyOnly);
  Form->ImagePaste_ActionExecute(Form->ImagePaste_Action1);
  EXPECT_EQ(Form->Image1->Picture().Bitmap().Width(), 3);
}

// The view paints the capture it shares with the capture button without a
// copy of its own, and keeps showing it when the next capture writes.
TEST_F(MainFormTest, TheViewPaintsTheCaptureItShares) {
  GuiTest::TTestDisplay display;
  TBitmap captured;
  Fill(captured, 40, 30, clRed);
  Form->nbGetWindowsHandleButton1NewBitmap(Form->nbGetWindowsHandleButton1, &captured);
  TBitmap& shown = Form->Image1->Picture().Bitmap();
  const POINT origin = Form->Image1->ClientToScreen(POINT{0, 0});
  auto viewShows = [&](uint32_t colour) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    GuiTest::TTestImage area;
    do {
      Application->ProcessMessages();
      display.Sync();
      area = display.ScreenArea({origin.x, origin.y, 40, 30});
      if (area.At(2, 2) == colour && area.At(37, 27) == colour) return true;
    } while (std::chrono::steady_clock::now() < deadline);
    ADD_FAILURE() << "the view shows " << std::hex << area.At(2, 2);
    return false;
  };
  EXPECT_TRUE(viewShows(0xFF0000));
  EXPECT_TRUE(shown.SharesImageWith(captured));
  Form->ImageCopy_Action2->Execute();
  EXPECT_TRUE(shown.SharesImageWith(captured));

  captured.Canvas().Brush().SetColor(clBlue);
  captured.Canvas().FillRect(RECT{0, 0, 40, 30});
  EXPECT_FALSE(shown.SharesImageWith(captured));
  Form->Image1->SetStretch(Form->Image1->Stretch());  // repaints
  EXPECT_TRUE(viewShows(0xFF0000));
  EXPECT_EQ(shown.PixelColor(0, 0), RGB(255, 0, 0));
}

// The forms take the system colours from the desktop's palette, also when
// it changes while they are shown: a dark palette gives a dark window.
TEST_F(MainFormTest, FormsFollowTheDesktopsPaletteWhileRunning) {
  GuiTest::TTestDisplay display;
  const POINT origin = Form->ClientToScreen(POINT{0, 0});
  const auto rgb = [](const QColor& colour) { return uint32_t(colour.rgb() & 0xFFFFFF); };
  const auto shows = [&](uint32_t face, uint32_t panelLight) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    GuiTest::TTestImage shot;
    do {
      Application->ProcessMessages();
      display.Sync();
      shot = display.ScreenArea({origin.x, origin.y, Form->ClientWidth(), Form->ClientHeight()});
      if (shot.At(2, 40) == face && shot.At(100, Form->Panel1->Top()) == panelLight) return true;
    } while (std::chrono::steady_clock::now() < deadline);
    ADD_FAILURE() << std::hex << "face " << shot.At(2, 40) << ", panel " << shot.At(100, Form->Panel1->Top());
    return false;
  };
  const QPalette original = QApplication::palette();
  EXPECT_TRUE(shows(rgb(original.color(QPalette::Window)), rgb(original.color(QPalette::Light))));
  EXPECT_EQ(DesktopColor(clBtnFace), RGB(original.color(QPalette::Window).red(), original.color(QPalette::Window).green(),
                                         original.color(QPalette::Window).blue()));

  QPalette dark(QColor(0x45, 0x45, 0x48), QColor(0x30, 0x30, 0x33));
  dark.setColor(QPalette::WindowText, QColor(0xEE, 0xEE, 0xEE));
  dark.setColor(QPalette::ButtonText, QColor(0xEE, 0xEE, 0xEE));
  QApplication::setPalette(dark);
  TBitmap picture;
  Fill(picture, 300, 200, clNavy);
  Form->nbGetWindowsHandleButton1NewBitmap(Form->nbGetWindowsHandleButton1, &picture);
  EXPECT_TRUE(shows(0x303033, rgb(dark.color(QPalette::Light))));
  EXPECT_EQ(DesktopColor(clWindowText), RGB(0xEE, 0xEE, 0xEE));
  const QColor highlight = QApplication::palette().color(QPalette::Highlight);
  EXPECT_EQ(DesktopColor(clHighlight), RGB(highlight.red(), highlight.green(), highlight.blue()));
  // A plain colour is itself.
  EXPECT_EQ(DesktopColor(clNavy), RGB(0, 0, 0x80));
  GuiTest::SaveScreenshot(display, "main-window-dark-palette");
  QApplication::setPalette(original);
  EXPECT_TRUE(shows(rgb(original.color(QPalette::Window)), rgb(original.color(QPalette::Light))));
}

TEST_F(MainFormTest, UpdateHandlersTakeOnlyActions) {
  EXPECT_THROW(Form->ImageCopy_ActionUpdate(Form->c1), EInvalidCast);
  EXPECT_THROW(Form->ImagePaste_ActionUpdate(Form->Save_UIButton), EInvalidCast);
  Form->ImageCopy_ActionUpdate(Form->ImageSave_Action);
  EXPECT_FALSE(Form->ImageSave_Action->Enabled());
}
