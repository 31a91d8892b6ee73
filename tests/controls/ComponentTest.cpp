// The non-visual core of the component layer: stored shortcuts, the
// exception text rule, description parsing and reading, ownership, and the
// enabled state flowing from actions to menu items.
#include <gtest/gtest.h>

#include "platform/controls/ActnList.h"
#include "platform/controls/FormReader.h"
#include "platform/controls/Forms.h"
#include "platform/controls/Menus.h"

TEST(ShortCuts, StoredValuesOfTheMainWindow) {
  struct TCase {
    uint8_t Key;
    TShiftState Shift;
    TShortCut Stored;
    const char* Text;
  };
  const TCase cases[] = {
      {'C', ssCtrl, 16451, "Ctrl+C"},
      {VK_INSERT, ssCtrl, 16429, "Ctrl+Ins"},
      {'V', ssCtrl, 16470, "Ctrl+V"},
      {VK_INSERT, ssShift, 8237, "Shift+Ins"},
      {VK_F1, 0, 112, "F1"},
      {'X', ssShift | ssCtrl | ssAlt, 0xE058, "Shift+Ctrl+Alt+X"},
      {VK_DELETE, ssAlt, 0x802E, "Alt+Del"},
      {'7', 0, 0x37, "7"},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(ShortCut(c.Key, c.Shift), c.Stored) << c.Text;
    EXPECT_EQ(ShortCutToText(c.Stored), c.Text);
    uint8_t key;
    TShiftState shift;
    ShortCutToKey(c.Stored, key, shift);
    EXPECT_EQ(key, c.Key);
    EXPECT_EQ(shift, c.Shift);
  }
  EXPECT_EQ(ShortCutToText(0), "");
  EXPECT_EQ(ShortCutToText(scCtrl | 0x07), "");  // no name for that key
}

TEST(ExceptionDisplay, PeriodAddedWhenTheLastCharacterSortsAboveIt) {
  const std::pair<const char*, const char*> cases[] = {
      {"Cannot open clipboard", "Cannot open clipboard."},
      {"Done.", "Done."},
      {"Really?", "Really?."},                       // '?' sorts above '.'
      {"Nope!", "Nope!"},                            // '!' sorts below '.'
      {"Stream read error-", "Stream read error-"},  // '-' sorts below '.'
      {"50%/", "50%/."},                             // '/' is just above '.'
      {"", ""},
      {"caf\xC3\xA9", "caf\xC3\xA9."},  // any non-ASCII ending
  };
  for (const auto& [message, shown] : cases) EXPECT_EQ(ExceptionDisplayText(message), shown) << message;
}

TEST(FormParser, ValuesNestingAndLines) {
  TFormObject root = ParseFormDescription(
      "object Form1: TForm1\n"
      "  Caption = 'It''s '#13#10'two' +\n"
      "    ' lines'\n"
      "  Left = -12\n"
      "  Mask = $1F\n"
      "  Font.Style = [fsBold, fsItalic]\n"
      "  Empty = []\n"
      "  Lines.Strings = (\n"
      "    'first'\n"
      "    ' ')\n"
      "  KeyPreview = True\n"
      "  object Panel1: TPanel\n"
      "    object Inner: TLabel\n"
      "    end\n"
      "  end\n"
      "  object List: TActionList\n"
      "  end\n"
      "end\n");
  EXPECT_EQ(root.Name, "Form1");
  EXPECT_EQ(root.ClassName, "TForm1");
  ASSERT_EQ(root.Properties.size(), 7u);
  EXPECT_EQ(root.Properties[0].Value.AsString(), "It's \r\ntwo lines");
  EXPECT_EQ(root.Properties[1].Value.AsInt(), -12);
  EXPECT_EQ(root.Properties[2].Value.AsInt(), 31);
  EXPECT_EQ(root.Properties[3].Name, "Font.Style");
  EXPECT_EQ(root.Properties[3].Value.AsSet(), (std::vector<std::string>{"fsBold", "fsItalic"}));
  EXPECT_TRUE(root.Properties[4].Value.AsSet().empty());
  EXPECT_EQ(root.Properties[5].Value.AsStrings(), (std::vector<std::string>{"first", " "}));
  EXPECT_TRUE(root.Properties[6].Value.AsBoolean());
  EXPECT_EQ(root.Properties[6].Line, 11);
  ASSERT_EQ(root.Children.size(), 2u);
  EXPECT_EQ(root.Children[0].ClassName, "TPanel");
  ASSERT_EQ(root.Children[0].Children.size(), 1u);
  EXPECT_EQ(root.Children[0].Children[0].Name, "Inner");
  EXPECT_EQ(root.Children[1].Name, "List");
  // Values of the wrong kind.
  EXPECT_THROW(root.Properties[0].Value.AsInt(), EReadError);
  EXPECT_THROW(root.Properties[1].Value.AsBoolean(), EReadError);
  EXPECT_THROW(root.Properties[3].Value.AsString(), EReadError);
}

TEST(FormParser, MalformedTextNamesTheLine) {
  const std::pair<const char*, const char*> cases[] = {
      {"object A: TA\n  X = 1\n", "end expected on line 3"},
      {"object A: TA\n  X 1\nend\n", "= expected on line 2"},
      {"object A: TA\n  X = 'open\nend\n", "unterminated string on line 2"},
      {"object A: TA\n  X = 12ab\nend\n", "number expected on line 2"},
      {"object A: TA\n  X = 99999999999999999999\nend\n", "number too large on line 2"},
      {"object A: TA\n  X = [a b]\nend\n", "] expected on line 2"},
      {"thing A: TA\nend\n", "object expected on line 1"},
      {"object A: TA\nend\nobject B: TB\nend\n", "text after the last end on line 3"},
      {"object A: TA\n  X = (1\n", ") expected on line 3"},
  };
  for (const auto& [text, message] : cases) {
    try {
      ParseFormDescription(text);
      ADD_FAILURE() << "parsed: " << text;
    } catch (const EReadError& error) {
      EXPECT_EQ(error.Message(), message) << text;
    }
  }
}

namespace {

// Registers the standard classes for one test.
class ReaderTest : public ::testing::Test {
 protected:
  void SetUp() override { RegisterStandardComponents(); }
  void TearDown() override { UnregisterStandardComponents(); }

  static void Read(TComponent& root, const char* text) { TReader(root).ReadRoot(ParseFormDescription(text)); }
};

}  // namespace

TEST_F(ReaderTest, ActionsAndMenuItemsNestedAndLinkedByName) {
  TComponent root(nullptr);
  Read(root,
       "object Root: TComponent\n"
       "  object Menu: TPopupMenu\n"
       "    object CopyItem: TMenuItem\n"
       "      Action = CopyAction\n"  // defined further down
       "    end\n"
       "    object Line: TMenuItem\n"
       "      Caption = '-'\n"
       "    end\n"
       "  end\n"
       "  object List: TActionList\n"
       "    object CopyAction: TAction\n"
       "      Category = 'Image'\n"
       "      Caption = 'Copy'\n"
       "      ShortCut = 16451\n"
       "    end\n"
       "  end\n"
       "end\n");
  auto& list = ClassCast<TActionList>(root.FindComponent("List"));
  auto& action = ClassCast<TAction>(root.FindComponent("copyaction"));
  auto& menu = ClassCast<TPopupMenu>(root.FindComponent("Menu"));
  ASSERT_EQ(list.ActionCount(), 1);
  EXPECT_EQ(list.Actions(0), &action);
  EXPECT_EQ(action.ShortCut(), 16451);
  ASSERT_EQ(menu.Items().Count(), 2);
  TMenuItem& item = *menu.Items().Items(0);
  EXPECT_EQ(item.Caption(), "Copy");
  EXPECT_EQ(ShortCutToText(item.ShortCut()), "Ctrl+C");
  EXPECT_TRUE(menu.Items().Items(1)->IsLine());
  EXPECT_EQ(root.ComponentCount(), 5);

  // Enabled flows to the linked item, and so does a release of the action.
  EXPECT_TRUE(item.Enabled());
  action.SetEnabled(false);
  EXPECT_FALSE(item.Enabled());
  action.SetEnabled(true);
  EXPECT_TRUE(item.Enabled());
  delete &action;
  EXPECT_EQ(item.Action(), nullptr);
  EXPECT_EQ(list.ActionCount(), 0);
  EXPECT_EQ(root.ComponentCount(), 4);
}

TEST_F(ReaderTest, FailuresNameComponentAndProperty) {
  const std::pair<const char*, const char*> cases[] = {
      {"object R: TComponent\n  object A: TAction\n    Colour = 1\n  end\nend\n",
       "Error reading A.Colour: Property Colour does not exist"},
      {"object R: TComponent\n  object A: TAction\n    Enabled = 1\n  end\nend\n",
       "Error reading A.Enabled: Invalid property value"},
      {"object R: TComponent\n  object A: TAction\n    ShortCut = 70000\n  end\nend\n",
       "Error reading A.ShortCut: Invalid property value"},
      {"object R: TComponent\n  object A: TNoSuchThing\n  end\nend\n", "Class TNoSuchThing not found"},
      {"object R: TComponent\n  object M: TMenuItem\n    Action = Missing\n  end\nend\n",
       "Component Missing not found"},
      {"object R: TComponent\n  object A: TAction\n  end\n  object A: TAction\n  end\nend\n",
       "A component named A already exists"},
  };
  for (const auto& [text, message] : cases) {
    TComponent root(nullptr);
    try {
      Read(root, text);
      ADD_FAILURE() << "read: " << text;
    } catch (const EReadError& error) {
      EXPECT_EQ(error.Message(), message);
    }
  }
  // A reference to a component of another class.
  TComponent root(nullptr);
  EXPECT_THROW(Read(root,
                    "object R: TComponent\n  object L: TActionList\n  end\n"
                    "  object M: TMenuItem\n    Action = L\n  end\nend\n"),
               EInvalidCast);
}

TEST(Components, OwnerReleasesInReverseAndNotifiesReferences) {
  std::vector<std::string> released;
  struct TTracked : TComponent {
    std::vector<std::string>& Log;
    TTracked(TComponent* owner, std::vector<std::string>& log, const char* name) : TComponent(owner), Log(log) {
      SetName(name);
    }
    ~TTracked() override { Log.push_back(Name()); }
  };
  auto owner = std::make_unique<TComponent>(nullptr);
  new TTracked(owner.get(), released, "first");
  auto* second = new TTracked(owner.get(), released, "second");
  new TTracked(owner.get(), released, "third");
  delete second;  // leaves its owner
  EXPECT_EQ(owner->ComponentCount(), 2);
  owner.reset();
  EXPECT_EQ(released, (std::vector<std::string>{"second", "third", "first"}));
}

TEST(Components, ExecuteUpdatesFirstAndRunsOnlyWhenEnabled) {
  TComponent owner(nullptr);
  auto* list = new TActionList(&owner);
  auto* action = new TAction(&owner);
  action->SetActionList(list);
  action->SetShortCut(ShortCut('C', ssCtrl));
  bool allow = false;
  int executed = 0;
  action->OnUpdate = [&](TObject* sender) { ClassCast<TAction>(sender).SetEnabled(allow); };
  action->OnExecute = [&](TObject*) { ++executed; };
  EXPECT_FALSE(list->IsShortCut(ShortCut('C', ssCtrl)));
  EXPECT_EQ(executed, 0);
  allow = true;
  EXPECT_TRUE(list->IsShortCut(ShortCut('C', ssCtrl)));
  EXPECT_FALSE(list->IsShortCut(ShortCut('C', ssShift)));
  EXPECT_EQ(executed, 1);
  allow = false;
  list->UpdateActions();
  EXPECT_FALSE(action->Enabled());
}
