// The bus client against a private session bus (run under dbus-run-session):
// calls, replies of every kind the desktop services use, descriptors,
// signals, and peers that never answer.

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "platform/desktop/DBusClient.h"

namespace {

using TClock = std::chrono::steady_clock;
constexpr int Timeout = 5000;
constexpr char ServiceName[] = "org.example.OstraneTest";
constexpr char ServicePath[] = "/org/example/OstraneTest";
constexpr char ServiceInterface[] = "org.example.OstraneTest";

std::unique_ptr<TDBusConnection> Session() {
  auto connection = TDBusConnection::OpenSession(Timeout);
  EXPECT_TRUE(connection) << "no session bus: run under dbus-run-session";
  return connection;
}

TDBusCall ServiceCall(const char* member) { return {ServiceName, ServicePath, ServiceInterface, member, {}}; }

// A service on its own connection and thread, answering each call with
// what answer() returns, until told to stop.
class TTestService {
 public:
  using TAnswer = std::function<void(TDBusConnection&, const TDBusIncoming&)>;
  explicit TTestService(TAnswer answer) : FConnection(Session()) {
    if (!FConnection || !FConnection->RequestName(ServiceName, Timeout)) return;
    FThread = std::thread([this, answer] {
      while (!FStop)
        if (auto call = FConnection->WaitForMethodCall(50)) answer(*FConnection, *call);
    });
  }
  ~TTestService() {
    FStop = true;
    if (FThread.joinable()) FThread.join();
  }
  TDBusConnection& Connection() { return *FConnection; }

 private:
  std::unique_ptr<TDBusConnection> FConnection;
  std::atomic<bool> FStop{false};
  std::thread FThread;
};

TEST(DBusClient, AsksTheBusAndReadsItsErrors) {
  auto bus = Session();
  ASSERT_TRUE(bus);
  EXPECT_EQ(bus->UniqueName().rfind(":", 0), 0u) << bus->UniqueName();

  TDBusReply names =
      bus->Call({"org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "ListNames", {}}, Timeout);
  ASSERT_TRUE(names.Ok) << names.ErrorMessage;
  ASSERT_EQ(names.Values.size(), 1u);
  ASSERT_TRUE(names.Values[0].List());
  bool listed = false;
  for (const TDBusValue& name : *names.Values[0].List())
    listed = listed || (name.Text() && *name.Text() == bus->UniqueName());
  EXPECT_TRUE(listed);

  TDBusCall owner{"org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "GetNameOwner", {}};
  owner.Arguments.String("org.example.NobodyOwnsThis");
  TDBusReply missing = bus->Call(owner, Timeout);
  EXPECT_FALSE(missing.Ok);
  EXPECT_EQ(missing.ErrorName, "org.freedesktop.DBus.Error.NameHasNoOwner");
}

// Every kind of argument goes through a call and comes back in the reply,
// a descriptor among them.
TEST(DBusClient, ArgumentsAndRepliesOfEveryKind) {
  TTestService service([](TDBusConnection& connection, const TDBusIncoming& call) {
    const auto& v = call.Values;
    std::string piped;
    if (v.size() == 8 && v[7].Fd() >= 0) {
      char buffer[64];
      ssize_t n = read(v[7].Fd(), buffer, sizeof buffer);
      if (n > 0) piped.assign(buffer, static_cast<size_t>(n));
    }
    auto text = [&](size_t i) { return i < v.size() && v[i].Text() ? *v[i].Text() : std::string("?"); };
    std::string strings;
    if (v.size() > 5 && v[5].List())
      for (const TDBusValue& s : *v[5].List()) strings += (s.Text() ? *s.Text() : "?") + ";";
    const TDBusValue* width = v.size() > 6 ? v[6].Field("width") : nullptr;
    const TDBusValue* name = v.size() > 6 ? v[6].Field("name") : nullptr;
    const TDBusValue* flag = v.size() > 6 ? v[6].Field("flag") : nullptr;
    const TDBusValue* delta = v.size() > 6 ? v[6].Field("delta") : nullptr;
    TDBusOptions echoed{{"text", text(0)},
                        {"path", text(1)},
                        {"flag", v.size() > 2 && v[2].Boolean() == std::optional<bool>(true)},
                        {"signed", static_cast<int32_t>(v.size() > 3 ? v[3].Integer().value_or(0) : 0)},
                        {"unsigned", static_cast<uint32_t>(v.size() > 4 ? v[4].Integer().value_or(0) : 0)},
                        {"strings", strings},
                        {"width", static_cast<uint32_t>(width ? width->Integer().value_or(0) : 0)},
                        {"name", name && name->Text() ? *name->Text() : std::string("?")},
                        {"optionFlag", flag && flag->Boolean().value_or(false)},
                        {"delta", static_cast<int32_t>(delta ? delta->Integer().value_or(0) : 0)},
                        {"piped", piped}};
    connection.Reply(call, TDBusArguments().Options(echoed).UInt32(7));
  });
  auto client = Session();
  ASSERT_TRUE(client);
  ASSERT_TRUE(client->PassesFds());
  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);
  ASSERT_EQ(write(pipeFds[1], "through the pipe", 16), 16);
  close(pipeFds[1]);

  TDBusCall call = ServiceCall("Echo");
  call.Arguments.String("héllo")
      .ObjectPath("/a/b")
      .Boolean(true)
      .Int32(-42)
      .UInt32(4000000000u)
      .Strings({"one", "two"})
      .Options({{"width", uint32_t(1280)}, {"name", std::string("out")}, {"flag", true}, {"delta", int32_t(-3)}})
      .UnixFd(pipeFds[0]);
  TDBusReply reply = client->Call(call, Timeout);
  close(pipeFds[0]);
  ASSERT_TRUE(reply.Ok) << reply.ErrorName << ": " << reply.ErrorMessage;
  ASSERT_EQ(reply.Values.size(), 2u);
  EXPECT_EQ(reply.Values[1].Integer(), 7);
  const TDBusValue& echoed = reply.Values[0];
  auto text = [&](const char* key) {
    const TDBusValue* v = echoed.Field(key);
    return v && v->Text() ? *v->Text() : std::string("(none)");
  };
  auto integer = [&](const char* key) {
    const TDBusValue* v = echoed.Field(key);
    return v ? v->Integer() : std::nullopt;
  };
  EXPECT_EQ(text("text"), "héllo");
  EXPECT_EQ(text("path"), "/a/b");
  EXPECT_EQ(echoed.Field("flag") ? echoed.Field("flag")->Boolean() : std::nullopt, true);
  EXPECT_EQ(integer("signed"), -42);
  EXPECT_EQ(integer("unsigned"), 4000000000LL);
  EXPECT_EQ(text("strings"), "one;two;");
  EXPECT_EQ(integer("width"), 1280);
  EXPECT_EQ(text("name"), "out");
  EXPECT_EQ(echoed.Field("optionFlag") ? echoed.Field("optionFlag")->Boolean() : std::nullopt, true);
  EXPECT_EQ(integer("delta"), -3);
  EXPECT_EQ(text("piped"), "through the pipe");
  EXPECT_EQ(echoed.Field("absent"), nullptr);
}

TEST(DBusClient, ErrorsOfAServiceAndArgumentsThatCannotBeSent) {
  TTestService service([](TDBusConnection& connection, const TDBusIncoming& call) {
    connection.ReplyError(call, "org.example.OstraneTest.Refused", "not for you");
  });
  auto client = Session();
  ASSERT_TRUE(client);
  TDBusReply refused = client->Call(ServiceCall("Anything"), Timeout);
  EXPECT_FALSE(refused.Ok);
  EXPECT_EQ(refused.ErrorName, "org.example.OstraneTest.Refused");
  EXPECT_EQ(refused.ErrorMessage, "not for you");

  // Text that is not UTF-8 and a malformed path would make libdbus end the
  // process; they are refused before anything is sent.
  for (auto bad : {TDBusArguments().String("\xff\xfe"), TDBusArguments().ObjectPath("no/leading/slash"),
                   TDBusArguments().Options({{"key", std::string("\xc3")}})}) {
    TDBusCall call = ServiceCall("Anything");
    call.Arguments = bad;
    TDBusReply reply = client->Call(call, Timeout);
    EXPECT_FALSE(reply.Ok);
    EXPECT_EQ(reply.ErrorName, "org.freedesktop.DBus.Error.InvalidArgs");
  }
  TDBusReply badMember = client->Call({ServiceName, ServicePath, ServiceInterface, "no-dashes", {}}, Timeout);
  EXPECT_FALSE(badMember.Ok);
}

// A service that takes the call and never answers costs the timeout, no more.
TEST(DBusClient, APeerThatNeverAnswersCostsTheTimeout) {
  TTestService service([](TDBusConnection&, const TDBusIncoming&) {});
  auto client = Session();
  ASSERT_TRUE(client);
  auto start = TClock::now();
  TDBusReply reply = client->Call(ServiceCall("Silence"), 300);
  auto took = TClock::now() - start;
  EXPECT_FALSE(reply.Ok);
  EXPECT_EQ(reply.ErrorName, "org.freedesktop.DBus.Error.NoReply");
  EXPECT_LT(took, std::chrono::seconds(3));
}

TEST(DBusClient, SignalsAreWaitedForByPathInterfaceAndMember) {
  auto listener = Session();
  auto sender = Session();
  ASSERT_TRUE(listener && sender);
  ASSERT_TRUE(listener->AddMatch("type='signal',interface='org.example.OstraneTest'", Timeout));
  ASSERT_TRUE(sender->EmitSignal("/req/other", ServiceInterface, "Response", TDBusArguments().UInt32(9)));
  ASSERT_TRUE(sender->EmitSignal("/req/one", ServiceInterface, "Progress", TDBusArguments().UInt32(8)));
  ASSERT_TRUE(sender->EmitSignal("/req/one", ServiceInterface, "Response",
                                 TDBusArguments().UInt32(0).Options({{"uri", std::string("file:///tmp/shot.png")}})));

  auto response = listener->WaitForSignal("/req/one", ServiceInterface, "Response", Timeout);
  ASSERT_TRUE(response);
  EXPECT_EQ(response->Sender, sender->UniqueName());
  ASSERT_EQ(response->Values.size(), 2u);
  EXPECT_EQ(response->Values[0].Integer(), 0);
  const TDBusValue* uri = response->Values[1].Field("uri");
  ASSERT_TRUE(uri && uri->Text());
  EXPECT_EQ(*uri->Text(), "file:///tmp/shot.png");

  // Those passed over are still there for a later wait.
  auto other = listener->WaitForSignal("/req/other", "", "", 0);
  ASSERT_TRUE(other);
  EXPECT_EQ(other->Values.at(0).Integer(), 9);

  auto start = TClock::now();
  EXPECT_FALSE(listener->WaitForSignal("/req/never", "", "", 200));
  EXPECT_LT(TClock::now() - start, std::chrono::seconds(3));
}

// A bus address where nothing answers, or where a peer accepts and then
// says nothing, gives no connection, within the time given.
TEST(DBusClient, ABusThatDoesNotAnswerGivesNoConnection) {
  EXPECT_FALSE(TDBusConnection::Open("unix:path=/nonexistent/ostrane-bus", Timeout));
  EXPECT_FALSE(TDBusConnection::Open("not an address", Timeout));

  std::string path = "/tmp/ostrane-mute-bus-" + std::to_string(getpid());
  unlink(path.c_str());
  int listener = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(listen(listener, 4), 0);
  auto start = TClock::now();
  EXPECT_FALSE(TDBusConnection::Open("unix:path=" + path, 300));
  EXPECT_LT(TClock::now() - start, std::chrono::seconds(3));
  close(listener);
  unlink(path.c_str());
}

}  // namespace
