#pragma once
// A private connection to a message bus for the desktop's own services
// (screenshots, window lists, portals): calls with a deadline, replies and
// signals read into plain values, and the few server calls a test service
// needs. Private, so the accessibility library's shared connection is never
// touched, and every wait is bounded: a bus or peer that stops answering
// costs at most the time given.

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

struct DBusConnection;
struct DBusMessage;

// A value read from a message. Variants are read through to what they
// hold; strings, object paths and signatures are text; structs are lists.
class TDBusValue {
 public:
  using TList = std::vector<TDBusValue>;
  struct TDict {
    TList Keys;
    TList Values;
  };

  TDBusValue() = default;
  static TDBusValue FromBoolean(bool value) { return TDBusValue(value); }
  static TDBusValue FromSigned(int64_t value) { return TDBusValue(value); }
  static TDBusValue FromUnsigned(uint64_t value) { return TDBusValue(value); }
  static TDBusValue FromDouble(double value) { return TDBusValue(value); }
  static TDBusValue FromText(std::string value) { return TDBusValue(std::move(value)); }
  static TDBusValue FromList(TList value) { return TDBusValue(std::move(value)); }
  static TDBusValue FromDict(TDict value) { return TDBusValue(std::move(value)); }
  // Takes ownership of a received descriptor: closed with the last copy.
  static TDBusValue FromFd(int fd);

  std::optional<bool> Boolean() const;
  // Any integer type, when it fits.
  std::optional<int64_t> Integer() const;
  // A double or any integer type.
  std::optional<double> Number() const;
  const std::string* Text() const;
  const TList* List() const;
  const TDict* Dict() const;
  // The value under a text key of a dict; null when this is no dict or the
  // key is absent.
  const TDBusValue* Field(std::string_view key) const;
  // A received descriptor, still owned by the value; -1 when this is none.
  int Fd() const;

 private:
  struct TOwnedFd {
    int Fd;
    explicit TOwnedFd(int fd) : Fd(fd) {}
    ~TOwnedFd();
    TOwnedFd(const TOwnedFd&) = delete;
    TOwnedFd& operator=(const TOwnedFd&) = delete;
  };
  template <typename T>
  explicit TDBusValue(T value) : FValue(std::move(value)) {}

  std::variant<std::monostate, bool, int64_t, uint64_t, double, std::string, TList, TDict, std::shared_ptr<TOwnedFd>>
      FValue;
};

// A value of an a{sv} option map.
using TDBusOption = std::variant<bool, int32_t, uint32_t, std::string>;
using TDBusOptions = std::vector<std::pair<std::string, TDBusOption>>;

// The arguments of a call, a reply or a signal, in order.
class TDBusArguments {
 public:
  TDBusArguments& String(std::string_view value);
  TDBusArguments& ObjectPath(std::string_view value);
  TDBusArguments& Boolean(bool value);
  TDBusArguments& Int32(int32_t value);
  TDBusArguments& UInt32(uint32_t value);
  TDBusArguments& Strings(std::vector<std::string> value);
  TDBusArguments& Options(TDBusOptions value);
  // The descriptor is duplicated into the message; the caller keeps its own.
  TDBusArguments& UnixFd(int fd);

  // Appends the arguments to a message; false when one could not be added
  // (text that is not UTF-8, a malformed object path, no memory).
  bool AppendTo(DBusMessage* message) const;
  bool CarriesFds() const;

 private:
  struct TObjectPath {
    std::string Path;
  };
  struct TFd {
    int Fd;
  };
  using TArgument =
      std::variant<std::string, TObjectPath, bool, int32_t, uint32_t, std::vector<std::string>, TDBusOptions, TFd>;
  std::vector<TArgument> FArguments;
};

// A method to call.
struct TDBusCall {
  std::string Destination;
  std::string Path;
  std::string Interface;
  std::string Member;
  TDBusArguments Arguments;
};

// What a call came back with: the reply's values, or the error's name and
// message (the bus's, or ours for a timeout or a lost connection).
struct TDBusReply {
  bool Ok = false;
  std::vector<TDBusValue> Values;
  std::string ErrorName;
  std::string ErrorMessage;
};

// A signal or a method call that reached this connection.
struct TDBusIncoming {
  bool IsSignal = false;
  std::string Sender;
  std::string Path;
  std::string Interface;
  std::string Member;
  std::vector<TDBusValue> Values;
  // The message itself, kept so that a method call can be answered.
  std::shared_ptr<DBusMessage> Message;
};

class TDBusConnection {
 public:
  // Replies larger than this are taken as a fault.
  static constexpr long MaxMessage = 64L << 20;

  ~TDBusConnection();
  TDBusConnection(const TDBusConnection&) = delete;
  TDBusConnection& operator=(const TDBusConnection&) = delete;

  // The session bus of DBUS_SESSION_BUS_ADDRESS (else $XDG_RUNTIME_DIR/bus),
  // greeted within the time given; null when there is none or it does not
  // answer in time.
  static std::unique_ptr<TDBusConnection> OpenSession(int timeoutMs);
  static std::unique_ptr<TDBusConnection> Open(const std::string& address, int timeoutMs);

  // The name the bus gave this connection (":1.42").
  const std::string& UniqueName() const { return FUniqueName; }
  // Whether descriptors can be passed on this connection.
  bool PassesFds() const;

  // Calls and waits for the reply at most timeoutMs. Messages that arrive
  // meanwhile are kept for the waits below.
  TDBusReply Call(const TDBusCall& call, int timeoutMs);
  // Asks the bus for the signals of a match rule ("type='signal',path='…'").
  bool AddMatch(const std::string& rule, int timeoutMs);

  // The next signal of that path, interface and member (an empty one
  // matches any) that has come or comes within timeoutMs (0: only what has
  // come); nothing when none does or the connection is lost.
  std::optional<TDBusIncoming> WaitForSignal(std::string_view path, std::string_view interface, std::string_view member,
                                             int timeoutMs);

  // For services (tests' stand-ins for desktop services): owning a name,
  // taking method calls, answering them, sending signals.
  bool RequestName(const std::string& name, int timeoutMs);
  std::optional<TDBusIncoming> WaitForMethodCall(int timeoutMs);
  bool Reply(const TDBusIncoming& call, const TDBusArguments& arguments);
  bool ReplyError(const TDBusIncoming& call, const std::string& name, const std::string& message);
  bool EmitSignal(const std::string& path, const std::string& interface, const std::string& member,
                  const TDBusArguments& arguments);

 private:
  explicit TDBusConnection(DBusConnection* connection);
  bool Greet(int timeoutMs);
  bool Send(DBusMessage* message);
  // Takes what has arrived into FPending; waits at most timeoutMs for
  // something to arrive when nothing has. False when the connection is lost.
  bool Receive(int timeoutMs);
  template <typename TMatch>
  std::optional<TDBusIncoming> WaitFor(int timeoutMs, const TMatch& match);

  DBusConnection* FConnection;
  std::string FUniqueName;
  std::deque<TDBusIncoming> FPending;
};

// Reads a message's values; those past a malformed part are left out.
std::vector<TDBusValue> ReadDBusValues(DBusMessage* message);
