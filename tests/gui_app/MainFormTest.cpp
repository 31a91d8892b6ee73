// The main window in process: what its description makes of it (components,
// actions with their stored shortcuts, the pop-up menu's items as shown) and
// the enabling rules of its handlers, checked on the components themselves.
#include <gtest/gtest.h>

#include "about/nbAboutBoxAction.h"
#include "app/Ostrane_frm.h"
#include "platform/controls/Clipboard.h"
#include "platform/controls/FormReader.h"
#include "platform/controls/Forms.h"
#include "platform/graphics/Picture.h"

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

}  // namespace

TEST_F(MainFormTest, ComponentsActionsAndShortcutsAsDescribed) {
  const std::pair<const char*, const char*> components[] = {
      {"Panel1", "TPanel"},
      {"nbGetWindowsHandleButton1", "TnbGetWindowsHandleButton"},
      {"Save_UIButton", "TButton"},
      {"CopyToClipboard_UIButton", "TButton"},
      {"ReadFromClipboard_UIButton", "TButton"},
      {"ActionList1", "TActionList"},
      {"ImageCopy_Action1", "TAction"},
      {"ImageCopy_Action2", "TAction"},
      {"ImagePaste_Action1", "TAction"},
      {"ImagePaste_Action2", "TAction"},
      {"PopupMenu1", "TPopupMenu"},
      {"c1", "TMenuItem"},
      {"Paste1", "TMenuItem"},
      {"ImageSave_Action", "TAction"},
      {"N1", "TMenuItem"},
      {"ImageSaveAction1", "TMenuItem"},
      {"N2", "TMenuItem"},
      {"About1", "TMenuItem"},
      {"Action_nbAboutBox1", "TAction_nbAboutBox"},
      {"Open_UIButton", "TButton"},
      {"Image1", "TImage"},
  };
  for (const auto& [name, className] : components) {
    TComponent* component = Form->FindComponent(name);
    ASSERT_NE(component, nullptr) << name;
    EXPECT_EQ(component->ClassName(), className) << name;
  }
  EXPECT_EQ(Form->Caption(), "Ostrane");
  EXPECT_TRUE(Form->KeyPreview());

  struct TActionRow {
    TAction* Action;
    const char* Category;
    const char* Caption;
    TShortCut Stored;
  };
  const TActionRow actions[] = {
      {Form->ImageCopy_Action1, "Image", "Copy", 16451},
      {Form->ImageCopy_Action2, "Image", "ImageCopy_Action2", 16429},
      {Form->ImagePaste_Action1, "Image", "Paste", 16470},
      {Form->ImagePaste_Action2, "Image", "ImagePaste_Action2", 8237},
      {Form->ImageSave_Action, "Image", "Save", 0},
      {Form->Action_nbAboutBox1, "nbTools", "About...", 112},
  };
  for (const TActionRow& row : actions) {
    ASSERT_NE(row.Action, nullptr) << row.Caption;
    EXPECT_EQ(row.Action->ActionList(), Form->ActionList1) << row.Caption;
    EXPECT_EQ(row.Action->Category(), row.Category) << row.Caption;
    EXPECT_EQ(row.Action->Caption(), row.Caption);
    EXPECT_EQ(row.Action->ShortCut(), row.Stored) << row.Caption;
    EXPECT_TRUE(row.Action->OnExecute || row.Action == Form->Action_nbAboutBox1) << row.Caption;
  }

  // The buttons keep their own captions; three take their actions.
  struct TButtonRow {
    TButton* Button;
    const char* Caption;
    int TabOrder;
    TBasicAction* Action;
  };
  const TButtonRow buttons[] = {
      {Form->Open_UIButton, "Open File", 5, nullptr},
      {Form->Save_UIButton, "Save File", 2, Form->ImageSave_Action},
      {Form->CopyToClipboard_UIButton, "Copy To Clipboard", 3, Form->ImageCopy_Action1},
      {Form->ReadFromClipboard_UIButton, "Read From Clipboard", 4, Form->ImagePaste_Action1},
      {Form->nbGetWindowsHandleButton1, "Get Control Image", 1, nullptr},
  };
  for (const TButtonRow& row : buttons) {
    EXPECT_EQ(row.Button->Caption(), row.Caption);
    EXPECT_EQ(row.Button->TabOrder(), row.TabOrder) << row.Caption;
    EXPECT_EQ(row.Button->Action(), row.Action) << row.Caption;
  }
  EXPECT_TRUE(Form->Open_UIButton->OnClick);
  EXPECT_TRUE(Form->nbGetWindowsHandleButton1->HideWindow());
  EXPECT_TRUE(Form->nbGetWindowsHandleButton1->OnNewBitmap());
  EXPECT_EQ(Form->Panel1->TabOrder(), 0);
  EXPECT_EQ(Form->Image1->Parent(), Form->Panel1);
  EXPECT_EQ(Form->Image1->PopupMenu(), Form->PopupMenu1);
}

TEST_F(MainFormTest, PopupMenuItemsShowTheirActions) {
  struct TItemRow {
    TMenuItem* Item;
    TBasicAction* Action;
    const char* Caption;
    const char* ShortCutText;
  };
  const TItemRow items[] = {
      {Form->c1, Form->ImageCopy_Action1, "Copy", "Ctrl+C"},
      {Form->Paste1, Form->ImagePaste_Action1, "Paste", "Ctrl+V"},
      {Form->N1, nullptr, "-", ""},
      {Form->ImageSaveAction1, Form->ImageSave_Action, "Save", ""},
      {Form->N2, nullptr, "-", ""},
      {Form->About1, Form->Action_nbAboutBox1, "About...", "F1"},
  };
  TMenuItem& root = Form->PopupMenu1->Items();
  ASSERT_EQ(root.Count(), 6);
  for (int i = 0; i < 6; ++i) {
    const TItemRow& row = items[i];
    EXPECT_EQ(root.Items(i), row.Item) << i;
    EXPECT_EQ(row.Item->Action(), row.Action) << i;
    EXPECT_EQ(row.Item->Caption(), row.Caption) << i;
    EXPECT_EQ(row.Item->IsLine(), std::string(row.Caption) == "-") << i;
    EXPECT_EQ(ShortCutToText(row.Item->ShortCut()), row.ShortCutText) << i;
  }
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

TEST_F(MainFormTest, UpdateHandlersTakeOnlyActions) {
  EXPECT_THROW(Form->ImageCopy_ActionUpdate(Form->c1), EInvalidCast);
  EXPECT_THROW(Form->ImagePaste_ActionUpdate(Form->Save_UIButton), EInvalidCast);
  Form->ImageCopy_ActionUpdate(Form->ImageSave_Action);
  EXPECT_FALSE(Form->ImageSave_Action->Enabled());
}
