// The component layer on a display: forms read from descriptions with their
// handlers, the enabled state flowing to buttons, idle-time updates from the
// event loop, shortcut dispatch, the exception barrier, alignment, timers
// and the clipboard's image formats.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QWindow>
#include <chrono>
#include <optional>
#include <thread>

#include "platform/base/Streams.h"
#include "platform/controls/ActnList.h"
#include "platform/clipboard/Clipboard.h"
#include "platform/controls/ExtCtrls.h"
#include "platform/controls/FormReader.h"
#include "platform/controls/qt/QtBridge.h"
#include "platform/controls/StdCtrls.h"
#include "platform/clipboard/x11/X11Selection.h"
#include "platform/graphics/Bitmap.h"

namespace {

constexpr const char* kTestForm = R"(object TestForm: TTestForm
  Left = 40
  Top = 30
  Width = 408
  Height = 334
  Caption = 'Test form'
  Font.Name = 'MS Sans Serif'
  Font.Height = -11
  object Panel1: TPanel
    Left = 0
    Top = 100
    Width = 400
    Height = 200
    Align = alBottom
    object Image1: TImage
      Left = 1
      Top = 1
      Width = 398
      Height = 198
      Align = alClient
    end
  end
  object Corner: TButton
    Left = 300
    Top = 8
    Width = 90
    Height = 25
    Anchors = [akTop, akRight]
    TabOrder = 1
    OnClick = CornerClick
  end
  object Linked: TButton
    Left = 8
    Top = 8
    Width = 75
    Height = 25
    Action = Go
    Caption = 'Keep me'
    TabOrder = 0
  end
  object List: TActionList
    object Go: TAction
      Caption = 'Go'
      ShortCut = 16455
      OnExecute = GoExecute
      OnUpdate = GoUpdate
    end
  end
end
)";

class TTestForm : public TForm {
  OSTRANE_CLASS(TTestForm, TForm)
 public:
  TPanel* Panel1 = nullptr;
  TImage* Image1 = nullptr;
  TButton* Corner = nullptr;
  TButton* Linked = nullptr;
  TAction* Go = nullptr;
  bool Allow = true;
  int Executed = 0;
  int Updates = 0;
  bool ThrowOnClick = false;

  explicit TTestForm(TComponent* owner) : TForm(owner) {
    PublishField("Panel1", Panel1);
    PublishField("Image1", Image1);
    PublishField("Corner", Corner);
    PublishField("Linked", Linked);
    PublishField("Go", Go);
    PublishMethod("CornerClick", &TTestForm::CornerClick);
    PublishMethod("GoExecute", &TTestForm::GoExecute);
    PublishMethod("GoUpdate", &TTestForm::GoUpdate);
    InitFromDescription();
  }
  void CornerClick(TObject*) {
    if (ThrowOnClick) throw EInvalidOperation("Corner failed");
  }
  void GoExecute(TObject*) { ++Executed; }
  void GoUpdate(TObject* sender) {
    ++Updates;
    ClassCast<TAction>(sender).SetEnabled(Allow);
  }
};

// Lets the event loop run (and block, so idle updates happen) for a while.
void Pump(std::chrono::milliseconds time = std::chrono::milliseconds(150)) {
  QEventLoop loop;
  QTimer::singleShot(time, &loop, &QEventLoop::quit);
  loop.exec();
}

class ControlsGui : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterStandardComponents();
    RegisterClass(TComponentClass::Of<TTestForm>());
    RegisterFormResource(kTestForm);
    Form = new TTestForm(Application);
    Form->Show();
    Pump();
  }
  void TearDown() override {
    delete Form;
    UnregisterFormResources();
    UnregisterStandardComponents();
    Application->OnException = nullptr;
  }
  TTestForm* Form = nullptr;
};

}  // namespace

TEST_F(ControlsGui, DescriptionSetsLayoutFieldsAndBindings) {
  EXPECT_EQ(Form->Caption(), "Test form");
  EXPECT_EQ(Form->ClientWidth(), 400);
  EXPECT_EQ(Form->ClientHeight(), 300);
  EXPECT_EQ(Form->Width(), 408);
  ASSERT_NE(Form->Panel1, nullptr);
  EXPECT_EQ(Form->Panel1->BoundsRect(), (RECT{0, 100, 400, 300}));
  EXPECT_EQ(Form->Image1->Parent(), Form->Panel1);
  EXPECT_EQ(Form->Image1->BoundsRect(), (RECT{1, 1, 399, 199}));
  EXPECT_EQ(Form->Linked->Caption(), "Keep me");  // a button keeps its own caption
  EXPECT_EQ(Form->Linked->Action(), Form->Go);
  EXPECT_EQ(Form->Corner->TabOrder(), 1);
  // The font the desktop lacks becomes its default sans font at the pixel height.
  EXPECT_EQ(Form->Impl().Widget()->font().pixelSize(), 11);
}

TEST_F(ControlsGui, AlignAndAnchorsFollowTheClientSize) {
  Form->SetClientWidth(500);
  Form->SetClientHeight(260);
  Pump();
  EXPECT_EQ(Form->Panel1->BoundsRect(), (RECT{0, 60, 500, 260}));
  EXPECT_EQ(Form->Image1->BoundsRect(), (RECT{1, 1, 499, 199}));
  EXPECT_EQ(Form->Corner->BoundsRect(), (RECT{400, 8, 490, 33}));  // keeps 10 pixels to the right edge
  EXPECT_EQ(Form->Linked->BoundsRect(), (RECT{8, 8, 83, 33}));
}

TEST_F(ControlsGui, IdleUpdatesFlowToTheLinkedButton) {
  QWidget* button = Form->Linked->Impl().Widget();
  EXPECT_GT(Form->Updates, 0);
  EXPECT_TRUE(button->isEnabled());
  Form->Allow = false;
  Pump();
  EXPECT_FALSE(Form->Go->Enabled());
  EXPECT_FALSE(button->isEnabled());
  static_cast<QPushButton*>(button)->click();  // a disabled button does nothing
  EXPECT_EQ(Form->Executed, 0);
  Form->Allow = true;
  Pump();
  EXPECT_TRUE(button->isEnabled());
  static_cast<QPushButton*>(button)->click();
  EXPECT_EQ(Form->Executed, 1);
  // A hidden form's actions are left alone.
  Form->Hide();
  Pump();
  int updates = Form->Updates;
  Pump();
  EXPECT_EQ(Form->Updates, updates);
}

TEST_F(ControlsGui, ShortCutsReachTheFormsActionsWhereverTheFocusIs) {
  Form->Impl().Widget()->activateWindow();
  Form->Corner->SetFocus();
  Pump();
  ASSERT_EQ(QApplication::focusWidget(), Form->Corner->Impl().Widget());
  // Keys come from the desktop to the form's window, which hands them to
  // the focused control.
  QWindow* window = Form->Impl().Widget()->windowHandle();
  ASSERT_NE(window, nullptr);
  QKeyEvent press(QEvent::KeyPress, Qt::Key_G, Qt::ControlModifier, "\x07");
  QApplication::sendEvent(window, &press);
  EXPECT_EQ(Form->Executed, 1);
  QKeyEvent other(QEvent::KeyPress, Qt::Key_G, Qt::ShiftModifier, "G");
  QApplication::sendEvent(window, &other);
  EXPECT_EQ(Form->Executed, 1);
  Form->Allow = false;
  QApplication::sendEvent(window, &press);
  EXPECT_EQ(Form->Executed, 1);
  Form->Allow = true;

  // Also while the toolkit has not yet taken the window for the active one,
  // as happens right after a hidden form is shown again.
  QApplication::setActiveWindow(nullptr);
  QApplication::sendEvent(window, &press);
  EXPECT_EQ(Form->Executed, 2);

  // A dialog of the form's (a file dialog's name field) keeps its keys.
  QDialog dialog(Form->Impl().Widget());
  auto* field = new QLineEdit(&dialog);
  dialog.show();
  dialog.activateWindow();
  field->setFocus();
  Pump();
  ASSERT_NE(dialog.windowHandle(), nullptr);
  int executed = Form->Executed;
  QApplication::sendEvent(dialog.windowHandle(), &press);
  EXPECT_EQ(Form->Executed, executed);
}

TEST_F(ControlsGui, TypedCharactersReachKeyPressAsNarrowCharacters) {
  std::string typed;
  Form->Corner->OnKeyPress = [&](TObject*, char& key) { typed += key; };
  const struct {
    const char* Text;
    char Expected;
  } cases[] = {{"x", 'x'}, {"\r", '\r'}, {"\xC3\xA9", '\xE9'}, {"\xE2\x82\xAC", '?'}};
  std::string expected;
  for (const auto& c : cases) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString::fromUtf8(c.Text));
    QApplication::sendEvent(Form->Corner->Impl().Widget(), &press);
    expected += c.Expected;
  }
  // Keys that type nothing (Shift alone) are no characters.
  QKeyEvent shift(QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier, QString());
  QApplication::sendEvent(Form->Corner->Impl().Widget(), &shift);
  EXPECT_EQ(typed, expected);
}

TEST_F(ControlsGui, OnlyTheLeftButtonCapturesTheMouse) {
  QWidget* widget = Form->Corner->Impl().Widget();
  auto send = [&](QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons held) {
    QMouseEvent event(type, QPointF(5, 5), widget->mapToGlobal(QPointF(5, 5)), button, held, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
  };
  // A right press may open a pop-up menu that takes the release: no capture
  // may be left behind for it.
  for (Qt::MouseButton button : {Qt::RightButton, Qt::MiddleButton}) {
    send(QEvent::MouseButtonPress, button, button);
    EXPECT_FALSE(Form->Corner->MouseCapture()) << button;
    send(QEvent::MouseButtonRelease, button, Qt::NoButton);
  }
  send(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton);
  EXPECT_TRUE(Form->Corner->MouseCapture());
  send(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton);
  EXPECT_FALSE(Form->Corner->MouseCapture());
}

TEST_F(ControlsGui, ExceptionsInHandlersGoToTheDefaultDisplay) {
  std::vector<std::string> shown;
  Application->OnException = [&](TObject* sender, const std::exception& error) {
    EXPECT_EQ(sender, Form->Corner);
    shown.push_back(error.what());
  };
  Form->ThrowOnClick = true;
  static_cast<QPushButton*>(Form->Corner->Impl().Widget())->click();
  EXPECT_EQ(shown, (std::vector<std::string>{"Corner failed"}));
  // Idle updates carry on afterwards.
  int updates = Form->Updates;
  Pump();
  EXPECT_GT(Form->Updates, updates);
}

TEST_F(ControlsGui, ModalFormEndsWithTheButtonsResult) {
  auto* ok = new TButton(Form);
  ok->SetParent(Form);
  ok->SetModalResult(mrOk);
  Form->Hide();
  Pump();
  QTimer::singleShot(100, [ok] { static_cast<QPushButton*>(ok->Impl().Widget())->click(); });
  EXPECT_EQ(Form->ShowModal(), mrOk);
  EXPECT_FALSE(Form->Showing());
  QTimer::singleShot(100, [this] { Form->Close(); });
  EXPECT_EQ(Form->ShowModal(), mrCancel);
}

TEST(Timers, NoTimerWithoutAnEventLoop) {
  TTimer timer(nullptr);
  timer.SetEnabled(false);
  timer.SetInterval(100);
  timer.OnTimer = [](TObject*) {};
  std::vector<std::string> messages;
  bool enabledAfterFailure = true;
  // A thread of its own has no event loop to give a timer.
  std::thread([&] {
    TTimer other(nullptr);
    other.SetEnabled(false);
    other.SetInterval(100);
    other.OnTimer = [](TObject*) {};
    // The timer that did not start stays disabled, so the next start tries
    // again and fails the same way instead of waiting for a tick forever.
    for (int attempt = 0; attempt < 2; ++attempt) {
      try {
        other.SetEnabled(true);
      } catch (const EOutOfResources& error) {
        messages.push_back(error.Message());
      }
      enabledAfterFailure = enabledAfterFailure && other.Enabled();
    }
  }).join();
  EXPECT_EQ(messages, (std::vector<std::string>(2, "Not enough timers available")));
  EXPECT_FALSE(enabledAfterFailure);
  int ticks = 0;
  timer.OnTimer = [&](TObject* sender) {
    ++ticks;
    static_cast<TTimer*>(sender)->SetEnabled(false);
  };
  timer.SetEnabled(true);
  Pump(std::chrono::milliseconds(400));
  EXPECT_EQ(ticks, 1);
}

namespace {

// A stand-in for a registered image codec: its stream is a tag and the
// bitmap's BMP data.
class TTaggedGraphic : public TBitmap {
  OSTRANE_CLASS(TTaggedGraphic, TBitmap)
 public:
  void WriteToStream(TStream& stream) override {
    stream.WriteBuffer("TAG!", 4);
    TBitmap::WriteToStream(stream);
  }
  void ReadFromStream(TStream& stream) override {
    char tag[4];
    stream.ReadBuffer(tag, 4);
    if (std::string(tag, 4) != "TAG!") throw EInvalidGraphic("Not tagged");
    TBitmap::ReadFromStream(stream);
  }
};

// The colour of a pixel of a 24- or 32-bit bitmap.
TColor PixelAt(TBitmap& bitmap, int x, int y) {
  const auto* row = static_cast<const uint8_t*>(bitmap.ScanLine(y));
  const uint8_t* p = row + x * (bitmap.BitsPerPixel() / 8);
  return RGB(p[2], p[1], p[0]);
}

}  // namespace

using namespace std::chrono_literals;

// Another program on the display: a connection of its own, fed by a timer
// so that it answers while the clipboard waits with the event loop running.
class TOtherClient {
 public:
  TOtherClient() : FSelection(TX11Selection::Open()) {
    QObject::connect(&FTimer, &QTimer::timeout, [this] { FSelection->Dispatch(); });
    FTimer.start(2);
  }
  TX11Selection& Selection() { return *FSelection; }
  std::optional<TFetchResult> Fetch(const std::string& target) {
    std::optional<TFetchResult> result;
    FSelection->Fetch(target, 3000ms, 1 << 26, [&](TFetchResult& r) { result = std::move(r); });
    Pump([&] { return result.has_value(); });
    return result;
  }
  // Until the condition holds, at most 5 s.
  template <class Condition>
  static bool Pump(Condition condition) {
    auto end = std::chrono::steady_clock::now() + 5s;
    while (!condition() && std::chrono::steady_clock::now() < end) {
      Application->ProcessMessages();
      std::this_thread::sleep_for(1ms);
    }
    return condition();
  }

 private:
  std::unique_ptr<TX11Selection> FSelection;
  QTimer FTimer;
};

class TFixedSource : public TSelectionSource {
 public:
  explicit TFixedSource(std::vector<std::pair<std::string, std::string>> data) : FData(std::move(data)) {}
  std::vector<std::string> Targets() const override {
    std::vector<std::string> targets;
    for (auto& [target, bytes] : FData) targets.push_back(target);
    return targets;
  }
  void Produce(const std::string& target, std::function<void(TSelectionBytesPtr)> done) override {
    for (auto& [t, bytes] : FData)
      if (t == target) return done(std::make_shared<TSelectionBytes>(bytes.begin(), bytes.end()));
    done(nullptr);
  }

 private:
  std::vector<std::pair<std::string, std::string>> FData;
};

std::string AsString(const TFetchResult& result) { return std::string(result.Bytes.begin(), result.Bytes.end()); }

TEST(ClipboardImages, OfferedAsRegisteredTypesAndBmp) {
  RegisterClipboardImageFormat("image/x-tagged", TGraphicClass::Of<TTaggedGraphic>());
  TOtherClient other;
  TBitmap source;
  source.SetSize(3, 2);
  source.Canvas().Brush().SetColor(clRed);
  source.Canvas().FillRect(RECT{1, 0, 3, 2});
  Clipboard().Assign(source);
  EXPECT_TRUE(Clipboard().HasFormat(CF_BITMAP));
  auto tagged = other.Fetch("image/x-tagged");
  ASSERT_TRUE(tagged && tagged->Outcome == TFetchStatus::fsDone);
  EXPECT_TRUE(AsString(*tagged).starts_with("TAG!BM"));
  auto bmp = other.Fetch("image/bmp");
  ASSERT_TRUE(bmp && bmp->Outcome == TFetchStatus::fsDone);
  EXPECT_TRUE(AsString(*bmp).starts_with("BM"));
  EXPECT_EQ(bmp->Type, "image/bmp");
  EXPECT_TRUE(TOtherClient::Pump([&] { return other.Selection().Offer().Has("image/x-tagged"); }));

  TBitmap pasted;
  pasted.CopyFrom(&Clipboard());
  EXPECT_EQ(pasted.Width(), 3);
  EXPECT_EQ(pasted.Height(), 2);
  EXPECT_EQ(PixelAt(pasted, 0, 0), clWhite);
  EXPECT_EQ(PixelAt(pasted, 2, 1), clRed);

  // The registered type is preferred: damage it and the paste fails with its error.
  other.Selection().Own(std::make_shared<TFixedSource>(
      std::vector<std::pair<std::string, std::string>>{{"image/x-tagged", "nonsense"}, {"image/bmp", AsString(*bmp)}}));
  ASSERT_TRUE(TOtherClient::Pump([&] { return Clipboard().HasFormat(CF_BITMAP); }));
  EXPECT_THROW(pasted.CopyFrom(&Clipboard()), EInvalidGraphic);
  UnregisterClipboardImageFormat("image/x-tagged");
  pasted.CopyFrom(&Clipboard());  // now through the BMP data
  EXPECT_EQ(pasted.Width(), 3);

  TBitmap empty;
  Clipboard().Assign(source);
  Clipboard().Assign(empty);
  EXPECT_FALSE(Clipboard().HasFormat(CF_BITMAP));

  Clipboard().SetAsText("plain");
  EXPECT_FALSE(Clipboard().HasFormat(CF_BITMAP));
  EXPECT_TRUE(Clipboard().HasFormat(CF_TEXT));
  EXPECT_EQ(Clipboard().AsText(), "plain");
  auto text = other.Fetch("UTF8_STRING");
  ASSERT_TRUE(text && text->Outcome == TFetchStatus::fsDone);
  EXPECT_EQ(AsString(*text), "plain");
  EXPECT_THROW(pasted.CopyFrom(&Clipboard()), EClipboardException);
}

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  TApplicationScope scope(argc, argv);
  return RUN_ALL_TESTS();
}
