// What a portal's answer means, without a portal: the request's path, the
// file of its uri and the Response signal's values.

#include <gtest/gtest.h>

#include "platform/desktop/DBusClient.h"
#include "platform/desktop/PortalScreenshot.h"

namespace {

TEST(PortalAnswerTest, RequestPathFollowsThePortalsRule) {
  EXPECT_EQ(PortalRequestPath(":1.42", "ostrane7_1"), "/org/freedesktop/portal/desktop/request/1_42/ostrane7_1");
}

TEST(PortalAnswerTest, OnlyLocalFileUrisNameAFile) {
  struct TCase {
    const char* Uri;
    std::optional<std::string> File;
  } cases[] = {
      {"file:///home/a/Pictures/Screenshot.png", "/home/a/Pictures/Screenshot.png"},
      {"file:///home/a/Bilder/Bildschirmfoto%20vom%202027-01-03.png",
       "/home/a/Bilder/Bildschirmfoto vom 2027-01-03.png"},
      {"file:///tmp/%C3%A9t%c3%a9.png", "/tmp/\xC3\xA9t\xC3\xA9.png"},
      {"file://localhost/tmp/s.png", "/tmp/s.png"},
      {"file://otherhost/tmp/s.png", std::nullopt},
      {"https://example.org/s.png", std::nullopt},
      {"/tmp/s.png", std::nullopt},
      {"file:///tmp/cut%2", std::nullopt},
      {"file:///tmp/bad%zz.png", std::nullopt},
      {"file:///tmp/nul%00.png", std::nullopt},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Uri);
    EXPECT_EQ(PortalFileFromUri(c.Uri), c.File);
  }
}

TDBusValue Results(std::vector<std::pair<std::string, TDBusValue>> fields) {
  TDBusValue::TDict dict;
  for (auto& [key, value] : fields) {
    dict.Keys.push_back(TDBusValue::FromText(key));
    dict.Values.push_back(value);
  }
  return TDBusValue::FromDict(std::move(dict));
}

TEST(PortalAnswerTest, ResponseCodesGiveTheirOutcome) {
  const TDBusValue uri = Results({{"uri", TDBusValue::FromText("file:///tmp/s%201.png")}});
  struct TCase {
    const char* Name;
    std::vector<TDBusValue> Values;
    TPortalOutcome Outcome;
    std::string FileName;
  } cases[] = {
      {"taken", {TDBusValue::FromUnsigned(0), uri}, TPortalOutcome::poTaken, "/tmp/s 1.png"},
      {"cancelled", {TDBusValue::FromUnsigned(1), Results({})}, TPortalOutcome::poCancelled, ""},
      {"failed otherwise", {TDBusValue::FromUnsigned(2), Results({})}, TPortalOutcome::poFailed, ""},
      {"a code from a newer portal", {TDBusValue::FromUnsigned(7), uri}, TPortalOutcome::poFailed, ""},
      {"taken without a uri", {TDBusValue::FromUnsigned(0), Results({})}, TPortalOutcome::poFailed, ""},
      {"taken with a uri that is no text",
       {TDBusValue::FromUnsigned(0), Results({{"uri", TDBusValue::FromUnsigned(3)}})},
       TPortalOutcome::poFailed,
       ""},
      {"taken with a remote uri",
       {TDBusValue::FromUnsigned(0), Results({{"uri", TDBusValue::FromText("https://example.org/s.png")}})},
       TPortalOutcome::poFailed,
       ""},
      {"no values", {}, TPortalOutcome::poFailed, ""},
      {"a code that is text", {TDBusValue::FromText("0"), uri}, TPortalOutcome::poFailed, ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TPortalAnswer answer = ReadPortalResponse(c.Values);
    EXPECT_EQ(answer.Outcome, c.Outcome);
    EXPECT_EQ(answer.FileName, c.FileName);
    EXPECT_EQ(answer.Error.empty(), c.Outcome != TPortalOutcome::poFailed) << answer.Error;
  }
}

}  // namespace
