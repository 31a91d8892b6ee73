// The command line's arguments, its wildcard patterns and its JSON strings.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <thread>

#include "app/commandline/CommandLine.h"
#include "app/commandline/CommandLineErrors.h"
#include "app/commandline/JsonText.h"
#include "app/commandline/OutputPattern.h"
#include "app/commandline/TitlePattern.h"
#include "platform/base/FileSystem.h"

namespace {

TCommandLine Parse(std::initializer_list<const char*> args) {
  return ParseCommandLine(std::vector<std::string>(args.begin(), args.end()));
}

std::string UsageError(std::initializer_list<const char*> args) {
  try {
    Parse(args);
  } catch (const ECommandLineError& error) {
    return error.Message();
  }
  return "(accepted)";
}

}  // namespace

TEST(CommandLineTest, WindowHelpAndVersion) {
  EXPECT_EQ(Parse({}).Kind, TCommandKind::ckWindow);
  EXPECT_EQ(Parse({}).FileName, "");
  EXPECT_EQ(Parse({"picture.png"}).FileName, "picture.png");
  EXPECT_EQ(Parse({"--", "-odd.png"}).FileName, "-odd.png");
  EXPECT_EQ(Parse({"--help"}).Kind, TCommandKind::ckHelp);
  EXPECT_EQ(Parse({"-h"}).Kind, TCommandKind::ckHelp);
  EXPECT_EQ(Parse({"--version"}).Kind, TCommandKind::ckVersion);
  EXPECT_EQ(Parse({"capture", "--help"}).Kind, TCommandKind::ckHelp);
  EXPECT_EQ(Parse({"list", "--help"}).Kind, TCommandKind::ckHelp);
}

TEST(CommandLineTest, CaptureTargetsAndOutputs) {
  TCaptureOptions at = Parse({"capture", "--at", "-5,1200"}).Capture;
  EXPECT_EQ(at.Target.Kind, TTargetKind::tkAt);
  EXPECT_EQ(at.Target.At.x, -5);
  EXPECT_EQ(at.Target.At.y, 1200);
  EXPECT_TRUE(at.ToStandardOutput());

  TCaptureOptions window = Parse({"capture", "--window=0x1e00004", "-o", "shot.JPEG", "--delay", "0.25"}).Capture;
  EXPECT_EQ(window.Target.WindowId, 0x1e00004u);
  EXPECT_EQ(window.OutputFile, "shot.JPEG");
  EXPECT_EQ(window.Delay, std::chrono::milliseconds(250));
  EXPECT_FALSE(window.ToStandardOutput());
  EXPECT_EQ(Parse({"capture", "--window", "31457284"}).Capture.Target.WindowId, 31457284u);

  TCaptureOptions named = Parse({"capture", "--control", "OK", "--name", "Save *", "--clipboard"}).Capture;
  EXPECT_EQ(named.Target.Kind, TTargetKind::tkName);
  EXPECT_EQ(named.Target.Name, "Save *");
  EXPECT_EQ(named.Target.Control.value_or(""), "OK");
  EXPECT_TRUE(named.Clipboard);
  EXPECT_FALSE(named.Pointer);
  EXPECT_TRUE(Parse({"capture", "--root", "--pointer"}).Capture.Pointer);
  EXPECT_FALSE(named.ToStandardOutput());

  EXPECT_EQ(Parse({"capture", "--active"}).Capture.Target.Kind, TTargetKind::tkActive);
  EXPECT_EQ(Parse({"capture", "--pick"}).Capture.Target.Kind, TTargetKind::tkPick);
  TCaptureOptions monitor = Parse({"capture", "--monitor", "DP-1"}).Capture;
  EXPECT_EQ(monitor.Target.Kind, TTargetKind::tkMonitor);
  EXPECT_EQ(monitor.Target.Monitor, "DP-1");
  EXPECT_EQ(Parse({"capture", "--root", "--output=a.bmp"}).Capture.OutputFile, "a.bmp");
}

TEST(CommandLineTest, ListOptions) {
  TCommandLine plain = Parse({"list"});
  EXPECT_EQ(plain.Kind, TCommandKind::ckList);
  EXPECT_FALSE(plain.List.Tree);
  EXPECT_FALSE(plain.List.Json);
  TCommandLine both = Parse({"list", "--json", "--tree"});
  EXPECT_TRUE(both.List.Tree);
  EXPECT_TRUE(both.List.Json);
}

TEST(CommandLineTest, UsageErrorsSayWhatIsWrong) {
  struct {
    std::initializer_list<const char*> Args;
    const char* Message;
  } cases[] = {
      {{"--bogus"}, "unknown option --bogus"},
      {{"--version=2"}, "--version takes no value"},
      {{"a.png", "b.png"}, "one file to open, not \"a.png\" and \"b.png\""},
      {{"capture"}, "capture needs a target: --at, --window, --active, --root, --pick, --monitor or --name"},
      {{"capture", "--pick", "--root"}, "capture takes one target, not --pick and --root"},
      {{"capture", "--pick=yes"}, "--pick takes no value"},
      {{"capture", "--root", "--active"}, "capture takes one target, not --root and --active"},
      {{"capture", "--root", "--root"}, "--root is given twice"},
      {{"capture", "--monitor", "2", "--root"}, "capture takes one target, not --monitor and --root"},
      {{"capture", "--monitor="}, "--monitor needs a value"},
      {{"capture", "--at"}, "--at needs a value"},
      {{"capture", "--at", "10"}, "--at takes the screen point as X,Y, not \"10\""},
      {{"capture", "--at", "10,y"}, "--at takes the screen point as X,Y, not \"10,y\""},
      {{"capture", "--at", "10,20,30"}, "--at takes the screen point as X,Y, not \"10,20,30\""},
      {{"capture", "--window", "0"}, "--window takes a window id (decimal or 0x hexadecimal), not \"0\""},
      {{"capture", "--window", "0xZZ"}, "--window takes a window id (decimal or 0x hexadecimal), not \"0xZZ\""},
      {{"capture", "--window", "99999999999"},
       "--window takes a window id (decimal or 0x hexadecimal), not \"99999999999\""},
      {{"capture", "--root", "--delay", "-1"}, "--delay takes seconds from 0 to 3600, not \"-1\""},
      {{"capture", "--root", "--delay", "nan"}, "--delay takes seconds from 0 to 3600, not \"nan\""},
      {{"capture", "--root", "--delay", "3601"}, "--delay takes seconds from 0 to 3600, not \"3601\""},
      {{"capture", "--root", "-o", "shot.gif"},
       "the extension of \"shot.gif\" picks no format: use .png, .jpg, .jpeg or .bmp"},
      {{"capture", "--root", "-o", "dir.png/shot"},
       "the extension of \"dir.png/shot\" picks no format: use .png, .jpg, .jpeg or .bmp"},
      {{"capture", "--active", "--control", "OK"}, "--control needs --name"},
      {{"capture", "--root", "extra"}, "capture takes no argument extra"},
      {{"capture", "--root", "--clipboard=yes"}, "--clipboard takes no value"},
      {{"capture", "--root", "--pointer", "--pointer"}, "--pointer is given twice"},
      {{"list", "--all"}, "unknown option --all"},
      {{"list", "windows"}, "list takes no argument windows"},
      {{"list", "--tree", "--tree"}, "--tree is given twice"},
  };
  for (const auto& c : cases) EXPECT_EQ(UsageError(c.Args), c.Message);
}

TEST(CommandLineTest, UsageFitsOnAScreen) {
  std::istringstream usage(CommandLineUsage());
  int lines = 0;
  for (std::string line; std::getline(usage, line); ++lines) EXPECT_LE(line.size(), 80u) << line;
  EXPECT_LE(lines, 30) << "one screen of a terminal";
}

TEST(TitlePatternTest, MatchesWholeTextsWithWildcards) {
  struct {
    const char* Pattern;
    const char* Text;
    bool Matches;
  } cases[] = {
      {"Ostrane", "Ostrane", true},
      {"Ostrane", "Ostrane capture target", false},  // whole titles only
      {"ostrane*", "OSTRANE capture target", true},  // ASCII letters in any case
      {"*capture*", "Ostrane capture target", true},
      {"*target", "Ostrane capture target", true},
      {"*target", "Ostrane capture targets", false},
      {"O?trane", "Ostrane", true},
      {"O?trane", "Otrane", false},
      {"?", "é", true},  // one character, not one byte
      {"??", "é", false},
      {"caf[eé]", "café", true},
      {"[a-c]x", "Bx", true},
      {"[!a-c]x", "bx", false},
      {"[!a-c]x", "dx", true},
      {"[]]", "]", true},
      {"[", "[", true},  // no closing bracket: an ordinary character
      {"a\\*", "a*", true},
      {"a\\*", "ab", false},
      {"", "", true},
      {"*", "", true},
      {"", "x", false},
      {"*a*a*a*a*a*b", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", false},
      {"\xC3", "\xC3", true},  // a lone byte of broken UTF-8 stands for itself
  };
  for (const auto& c : cases)
    EXPECT_EQ(TTitlePattern(c.Pattern).Matches(c.Text), c.Matches) << c.Pattern << " / " << c.Text;
}

TEST(JsonTextTest, EscapesAndKeepsTheOutputValid) {
  EXPECT_EQ(JsonString("plain"), "\"plain\"");
  EXPECT_EQ(JsonString("a \"b\" \\ c"), "\"a \\\"b\\\" \\\\ c\"");
  EXPECT_EQ(JsonString("tab\tnew\n\x01"), "\"tab\\u0009new\\u000a\\u0001\"");
  EXPECT_EQ(JsonString("caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"), "\"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80\"");
  // Broken, overlong and surrogate sequences become U+FFFD.
  EXPECT_EQ(JsonString("x\xC3"), "\"x\xEF\xBF\xBD\"");
  EXPECT_EQ(JsonString("\xC0\xAF"), "\"\xEF\xBF\xBD\xEF\xBF\xBD\"");
  EXPECT_EQ(JsonString("\xED\xA0\x80"), "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\"");
}

namespace {

// 2027-01-03 09:05:07, a Sunday.
std::tm SampleTime() {
  std::tm time{};
  time.tm_year = 127;
  time.tm_mon = 0;
  time.tm_mday = 3;
  time.tm_hour = 9;
  time.tm_min = 5;
  time.tm_sec = 7;
  time.tm_wday = 0;
  time.tm_yday = 2;
  return time;
}

class OutputPatternFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    Folder = std::filesystem::temp_directory_path() / ("ostrane-pattern-" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(Folder);
  }
  void TearDown() override { std::filesystem::remove_all(Folder); }
  std::filesystem::path Folder;
};

}  // namespace

TEST(OutputPatternTest, FieldsCounterAndHome) {
  const std::string home = HomeFolder();
  ASSERT_FALSE(home.empty());
  struct {
    const char* Pattern;
    unsigned N;
    std::string Name;
  } cases[] = {
      {"shot.png", 1, "shot.png"},
      {"%Y-%m-%d_%H-%M-%S.png", 1, "2027-01-03_09-05-07.png"},
      {"shot-%n.png", 12, "shot-12.png"},
      {"%a %n%%.jpg", 3, "Sun 3%.jpg"},
      {"~/Pictures/%Y/%n.bmp", 2, home + "/Pictures/2027/2.bmp"},
      {"~other/a.png", 1, "~other/a.png"},
      {"a~/b.png", 1, "a~/b.png"},
  };
  for (const auto& c : cases) EXPECT_EQ(TOutputPattern(c.Pattern).NameFor(SampleTime(), c.N), c.Name) << c.Pattern;
  EXPECT_TRUE(TOutputPattern("a%nb.png").HasCounter());
  EXPECT_FALSE(TOutputPattern("a%%nb.png").HasCounter());
  EXPECT_EQ(UsageError({"capture", "--root", "-o", "x%q.png"}),
            "%q in \"x%q.png\" is no field: use strftime's (%Y, %m, %d, %H, %M, %S ...), %n or %%");
  EXPECT_EQ(UsageError({"capture", "--root", "-o", "x.png%"}), "the extension of \"x.png%\" picks no format: use .png, .jpg, .jpeg or .bmp");
  EXPECT_EQ(UsageError({"capture", "--root", "-o", "%.png"}),
            "%. in \"%.png\" is no field: use strftime's (%Y, %m, %d, %H, %M, %S ...), %n or %%");
}

TEST_F(OutputPatternFiles, TheCounterTakesTheFirstFreeNumber) {
  const std::string pattern = (Folder / "shot-%n.png").string();
  std::ofstream(Folder / "shot-1.png") << "taken";
  std::ofstream(Folder / "shot-3.png") << "taken";
  EXPECT_EQ(ReserveOutputFile(TOutputPattern(pattern), SampleTime()), (Folder / "shot-2.png").string());
  EXPECT_TRUE(std::filesystem::exists(Folder / "shot-2.png")) << "reserved at once";
  EXPECT_EQ(ReserveOutputFile(TOutputPattern(pattern), SampleTime()), (Folder / "shot-4.png").string());
  // A name without a counter is taken as it stands, existing or not.
  EXPECT_EQ(ReserveOutputFile(TOutputPattern((Folder / "shot-1.png").string()), SampleTime()),
            (Folder / "shot-1.png").string());
}

TEST_F(OutputPatternFiles, RacingReservationsNeverShareAName) {
  const TOutputPattern pattern((Folder / "race-%n.png").string());
  std::vector<std::string> names(16);
  std::vector<std::thread> threads;
  for (std::string& name : names) threads.emplace_back([&] { name = ReserveOutputFile(pattern, SampleTime()); });
  for (std::thread& thread : threads) thread.join();
  std::set<std::string> distinct(names.begin(), names.end());
  EXPECT_EQ(distinct.size(), names.size());
  EXPECT_TRUE(distinct.count((Folder / "race-16.png").string()));
}

TEST_F(OutputPatternFiles, AMissingFolderIsNotCreated) {
  for (const char* name : {"missing/shot.png", "missing/shot-%n.png"}) {
    const std::string file = (Folder / name).string();
    try {
      ReserveOutputFile(TOutputPattern(file), SampleTime());
      ADD_FAILURE() << name;
    } catch (const ECaptureError& error) {
      EXPECT_EQ(error.Message(), "the folder " + (Folder / "missing").string() + " does not exist");
    }
    EXPECT_FALSE(std::filesystem::exists(Folder / "missing"));
  }
}
