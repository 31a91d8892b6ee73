// The About unit inside the test process: the version information of this
// executable (which links the resources and so carries the program's own),
// the About box's labels, icon and summary copy, and the About action's
// defaults and description.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "about/nbAboutBoxAction.h"
#include "about/nbAboutBox_Form.h"
#include "about/nbFileVersionInfo.h"
#include "platform/clipboard/Clipboard.h"
#include "platform/controls/FormReader.h"
#include "platform/controls/Menus.h"
#include "platform/graphics/Icon.h"
#include "platform/graphics/Picture.h"
#include "platform/resources/VersionInfo.h"
#include "png/PngCodec.h"
#include "png/PngIconImage.h"
#include "tests/resources/ResourceTestSupport.h"
#include "tools/resgen/ResourceWriter.h"

namespace {

char GProgram[] = "about_unit_tests";
char* GArgv[] = {GProgram, nullptr};
int GArgc = 1;

constexpr const char* FileDescription = "Captures and saves screen images";

std::vector<std::string> Fields(const Tnb_File_Version_Info& info) {
  return {info.CompanyName(),    info.FileDescription(), info.FileVersion(),      info.InternalName(),
          info.LegalCopyright(), info.LegalTradeMarks(), info.OriginalFileName(), info.ProductName(),
          info.ProductVersion(), info.Comments()};
}

class AboutUnitTest : public ::testing::Test {
 public:
  static void SetUpTestSuite() {
    if (GScope) return;
    GScope = new TApplicationScope(GArgc, GArgv);
    PngCodecStartup();
    RegisterPngIconReader(ReadPngIconImage);
    RegisterStandardComponents();
    InitializeAboutBoxUnit();
  }

 protected:
  void TearDown() override { FinalizeVersionInfo(); }
  static std::string Self() { return std::filesystem::read_symlink("/proc/self/exe").string(); }
  static inline TApplicationScope* GScope = nullptr;
};

TEST_F(AboutUnitTest, VersionInfoOfTheExecutable) {
  const Tnb_File_Version_Info info(Self());
  const std::vector<std::string> expected = {"Ostrane developers", FileDescription, "1.0.1.2", "Ostrane.exe",
                                             "Ostrane developers",
                                             // The two keys asked for in another letter case are found: the
                                             // lookup ignores ASCII case.
                                             "", "Ostrane.exe", "Ostrane", "1.0.0.0", ""};
  EXPECT_EQ(Fields(info), expected);
}

TEST_F(AboutUnitTest, ForeignOrMissingResourcesGiveTenEmptyFields) {
  resources_test::TTempDir dir;
  auto german = resources_test::SampleVersion("040704B0");
  german.Strings = {{"ProductName", "Sample"}, {"FileVersion", "2.0"}, {"CompanyName", "Maker"}};
  const std::string paths[] = {dir.Write("german", resources_test::ElfWithResources(resources_test::ResourceStream(
                                                       ostrane_resgen::BuildVersionBlock(german)))),
                               "/bin/true", "/no/such/file"};
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    EXPECT_EQ(Fields(Tnb_File_Version_Info(path)), std::vector<std::string>(10));
  }
}

TEST_F(AboutUnitTest, GetVersionInfoIsCreatedOnceAndReadsTheFileOnce) {
  const int before = VersionInfoFileReads();
  Tnb_File_Version_Info& first = GetVersionInfo();
  const int afterFirst = VersionInfoFileReads();
  EXPECT_GT(afterFirst, before);
  EXPECT_EQ(&GetVersionInfo(), &first);
  EXPECT_EQ(VersionInfoFileReads(), afterFirst);
  EXPECT_EQ(first.ProductName(), "Ostrane");
  FinalizeVersionInfo();
  EXPECT_EQ(GetVersionInfo().ProductName(), "Ostrane");
  EXPECT_GT(VersionInfoFileReads(), afterFirst);
}

TEST_F(AboutUnitTest, AboutBoxShowsTheVersionInformation) {
  auto box = std::make_unique<TnbAboutBox>(nullptr);
  EXPECT_EQ(box->Caption(), "About " + std::filesystem::path(Application->ExeName()).stem().string());
  EXPECT_EQ(box->ProductName->Caption(), "Ostrane");
  EXPECT_EQ(box->Version->Caption(), "Version 1.0.1.2");
  EXPECT_EQ(box->Copyright->Caption(), "Copyright - Ostrane developers");
  EXPECT_EQ(box->Description->Caption(), FileDescription);
  EXPECT_EQ(box->OKButton->Caption(), "OK");
  EXPECT_EQ(box->OKButton->ModalResult(), mrOk);
  EXPECT_TRUE(box->OKButton->Default());
  EXPECT_EQ(box->Action1->ShortCut(), 16451);
  EXPECT_EQ(box->Action2->ShortCut(), 16429);
  EXPECT_EQ(box->ClientWidth(), 298);
  EXPECT_EQ(box->ClientHeight(), 213);
  EXPECT_TRUE(box->ProgramIcon->Stretch());

  // The 64 x 64 image of the icon group, with its transparent corners.
  TGraphic* graphic = box->ProgramIcon->Picture().Graphic();
  ASSERT_NE(graphic, nullptr);
  ASSERT_TRUE(graphic->Is<TIcon>());
  const auto& icon = static_cast<const TIcon&>(*graphic);
  EXPECT_EQ(icon.Width(), 64);
  EXPECT_EQ(icon.Height(), 64);
  EXPECT_EQ(icon.PixelAt(0, 0) >> 24, 0u);
  EXPECT_EQ(icon.PixelAt(32, 32) >> 24, 255u);
}

// The dialog's layout as its description gives it: fixed dialog frame,
// centred, the panel holding the icon and the labels, the OK button below.
TEST_F(AboutUnitTest, AboutBoxFormSettingsAndLayout) {
  auto box = std::make_unique<TnbAboutBox>(nullptr);
  EXPECT_EQ(box->Name(), "nbAboutBox");
  EXPECT_EQ(box->BorderStyle(), TFormBorderStyle::bsDialog);
  EXPECT_EQ(box->Position(), TPosition::poScreenCenter);
  EXPECT_EQ(box->Color(), clBtnFace);
  EXPECT_EQ(box->Font().Name, "MS Sans Serif");
  EXPECT_EQ(box->Font().Height, -11);

  struct TCase {
    TControl* Control;
    TControl* Parent;
    int Left, Top, Width, Height;  // a width of 0: sized to its text
  } cases[] = {
      {box->Panel1, box.get(), 8, 8, 281, 161},      {box->ProgramIcon, box->Panel1, 8, 8, 65, 65},
      {box->ProductName, box->Panel1, 88, 16, 0, 0}, {box->Version, box->Panel1, 88, 40, 0, 0},
      {box->Copyright, box->Panel1, 8, 80, 0, 0},    {box->Description, box->Panel1, 8, 102, 265, 54},
      {box->OKButton, box.get(), 111, 180, 75, 25},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Control->Name());
    EXPECT_EQ(c.Control->Parent(), c.Parent);
    EXPECT_EQ(c.Control->Left(), c.Left);
    EXPECT_EQ(c.Control->Top(), c.Top);
    if (c.Width == 0) {
      EXPECT_TRUE(static_cast<TLabel*>(c.Control)->AutoSize());
      continue;
    }
    EXPECT_EQ(c.Control->Width(), c.Width);
    EXPECT_EQ(c.Control->Height(), c.Height);
  }
  EXPECT_FALSE(box->Description->AutoSize());
  EXPECT_TRUE(box->Description->WordWrap());
  EXPECT_EQ(box->Panel1->BevelInner(), TPanelBevel::bvRaised);
  EXPECT_EQ(box->Panel1->BevelOuter(), TPanelBevel::bvLowered);
  EXPECT_TRUE(box->Panel1->ParentColor());
  EXPECT_EQ(box->Panel1->TabOrder(), 0);
  EXPECT_EQ(box->OKButton->TabOrder(), 1);
  EXPECT_EQ(box->DefaultButton(), box->OKButton);
  EXPECT_EQ(box->Action1->Caption(), "Action1");
  EXPECT_EQ(box->Action2->Caption(), "Action2");
}

// Both copy actions run CopyToClipboard.
TEST_F(AboutUnitTest, CopyActionsPutTheSummaryOnTheClipboard) {
  auto box = std::make_unique<TnbAboutBox>(nullptr);
  for (TAction* action : {box->Action1, box->Action2}) {
    SCOPED_TRACE(action->Name());
    Clipboard().SetAsText("before");
    EXPECT_TRUE(action->Execute());
    EXPECT_EQ(Clipboard().AsText(), std::string("Ostrane v1.0.1.2\r\n\r\n") + FileDescription);
  }
}

TEST_F(AboutUnitTest, CopyUsesTheLabelsAndTheFileVersion) {
  auto box = std::make_unique<TnbAboutBox>(nullptr);
  box->Description->SetCaption("Line one\r\nLine two\r\n");
  box->ProductName->SetCaption("Renamed");
  box->CopyToClipboard(box->Action1);
  EXPECT_EQ(Clipboard().AsText(), "Renamed v1.0.1.2\r\n\r\nLine one\r\nLine two\r\n");
}

TEST_F(AboutUnitTest, OkButtonKeyPressSetsTheModalResult) {
  auto box = std::make_unique<TnbAboutBox>(nullptr);
  char key = 'q';
  box->OKButtonKeyPress(box->OKButton, key);
  EXPECT_EQ(box->ModalResult(), mrOk);
}

TEST_F(AboutUnitTest, AboutActionDefaultsAndDescription) {
  TAction_nbAboutBox action(nullptr);
  EXPECT_EQ(action.ShortCut(), 112);
  EXPECT_EQ(action.Caption(), "About...");
  EXPECT_EQ(action.Description().Count(), 0);
  EXPECT_EQ(action.DialogTitle(), "");
  TAction other(nullptr);
  for (TObject* target : {static_cast<TObject*>(nullptr), static_cast<TObject*>(&other)})
    EXPECT_TRUE(action.HandlesTarget(target));

  TStrings lines;
  lines.Add("first");
  lines.Add(" ");
  action.SetDescription(lines);
  lines.Clear();
  ASSERT_EQ(action.Description().Count(), 2);
  EXPECT_EQ(action.Description().Text(), "first\r\n \r\n");
}

const TFormObject* Child(const TFormObject& object, const std::string& name) {
  for (const TFormObject& child : object.Children)
    if (child.Name == name) return &child;
  return nullptr;
}

std::map<std::string, const TFormValue*> Properties(const TFormObject& object) {
  std::map<std::string, const TFormValue*> values;
  for (const TFormProperty& p : object.Properties) values[p.Name] = &p.Value;
  return values;
}

// The main window's About action and the last items of its pop-up menu, as
// its description gives them.
TEST_F(AboutUnitTest, MainWindowDescribesTheAboutActionAndMenuItem) {
  std::ifstream file("app/Ostrane_frm.dfm");
  std::stringstream text;
  text << file.rdbuf();
  const TFormObject main = ParseFormDescription(text.str());

  const TFormObject* list = Child(main, "ActionList1");
  ASSERT_NE(list, nullptr);
  const TFormObject* action = Child(*list, "Action_nbAboutBox1");
  ASSERT_NE(action, nullptr);
  EXPECT_EQ(action->ClassName, "TAction_nbAboutBox");
  auto values = Properties(*action);
  ASSERT_TRUE(values.count("Category") && values.count("Caption") && values.count("ShortCut"));
  EXPECT_EQ(values["Category"]->AsString(), "nbTools");
  EXPECT_EQ(values["Caption"]->AsString(), "About...");
  EXPECT_EQ(values["ShortCut"]->AsInt(), 112);
  EXPECT_EQ(values.count("OnExecute"), 0u);
  EXPECT_EQ(values.count("DialogTitle"), 0u);
  ASSERT_TRUE(values.count("Description.Strings"));
  const std::vector<std::string> lines = {
      "Click the *Get Control Image* button and drag the mouse. Release to capture the selected control. To get an "
      "entire form, release on the window border. Otherwise, it gets just the target control.",
      " "};
  EXPECT_EQ(values["Description.Strings"]->AsStrings(), lines);

  const TFormObject* menu = Child(main, "PopupMenu1");
  ASSERT_NE(menu, nullptr);
  ASSERT_GE(menu->Children.size(), 2u);
  const TFormObject& separator = menu->Children[menu->Children.size() - 2];
  const TFormObject& about = menu->Children.back();
  EXPECT_EQ(separator.Name, "N2");
  auto separatorValues = Properties(separator);
  ASSERT_TRUE(separatorValues.count("Caption"));
  EXPECT_EQ(separatorValues["Caption"]->AsString(), "-");
  EXPECT_EQ(about.Name, "About1");
  auto aboutValues = Properties(about);
  ASSERT_TRUE(aboutValues.count("Action"));
  EXPECT_EQ(aboutValues["Action"]->AsIdentifier(), "Action_nbAboutBox1");
}

// The action's own properties as a form description sets them.
TEST_F(AboutUnitTest, ActionReadsDescriptionAndTitleFromAFormDescription) {
  TForm root(nullptr);
  TReader reader(root);
  reader.ReadRoot(
      ParseFormDescription("object Host: TForm\n"
                           "  object ActionList1: TActionList\n"
                           "    object Help: TAction_nbAboutBox\n"
                           "      DialogTitle = 'About the tool'\n"
                           "      Description.Strings = (\n"
                           "        'first'\n"
                           "        ' ')\n"
                           "    end\n"
                           "  end\n"
                           "end\n"));
  auto* action = dynamic_cast<TAction_nbAboutBox*>(root.FindComponent("Help"));
  ASSERT_NE(action, nullptr);
  EXPECT_EQ(action->DialogTitle(), "About the tool");
  EXPECT_EQ(action->Description().Text(), "first\r\n \r\n");
  EXPECT_EQ(action->ShortCut(), 112);
  EXPECT_EQ(action->Caption(), "About...");
}

// A menu item bound to the action shows the action's caption and shortcut.
TEST_F(AboutUnitTest, MenuItemBoundToTheActionShowsAboutAndF1) {
  TAction_nbAboutBox action(nullptr);
  TPopupMenu menu(nullptr);
  auto* item = new TMenuItem(&menu);
  menu.Items().Add(item);
  item->SetAction(&action);
  EXPECT_EQ(item->Caption(), "About...");
  EXPECT_EQ(item->ShortCut(), 112);
  EXPECT_EQ(ShortCutToText(item->ShortCut()), "F1");
}

// Executing the action opens one modal box (closed here from the idle
// handler of its modal loop), with the action's description and title in
// place of the defaults when set, and releases it afterwards.
TEST_F(AboutUnitTest, ExecutingTheActionShowsOneBox) {
  if (!Application->MainForm()) {
    TForm* host = nullptr;
    Application->CreateForm(host);
  }
  const std::string defaultCaption = "About " + std::filesystem::path(Application->ExeName()).stem().string();
  struct TCase {
    std::vector<std::string> Lines;
    std::string Title, Caption, Description;
  } cases[] = {
      {{}, "", defaultCaption, FileDescription},
      {{"Usage line", " "}, "Custom title", "Custom title", "Usage line\r\n \r\n"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Title);
    TAction_nbAboutBox action(nullptr);
    TStrings lines;
    lines.SetLines(c.Lines);
    action.SetDescription(lines);
    action.SetDialogTitle(c.Title);
    int shown = 0;
    std::string caption, description;
    Application->OnIdle = [&](TObject*) {
      for (int i = 0; i < Screen->FormCount(); ++i) {
        auto* box = dynamic_cast<TnbAboutBox*>(Screen->Forms(i));
        if (!box || !box->Modal() || box->ModalResult() != mrNone) continue;
        ++shown;
        caption = box->Caption();
        description = box->Description->Caption();
        box->SetModalResult(mrOk);
      }
    };
    EXPECT_TRUE(action.Execute());
    Application->OnIdle = nullptr;
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(caption, c.Caption);
    EXPECT_EQ(description, c.Description);
    for (int i = 0; i < Screen->FormCount(); ++i) EXPECT_FALSE(Screen->Forms(i)->Is<TnbAboutBox>());
  }
}

}  // namespace
