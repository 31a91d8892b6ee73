#include "platform/desktop/DBusClient.h"

#include <dbus/dbus.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <limits>

namespace {

using TClock = std::chrono::steady_clock;

// D-Bus nests containers at most 64 deep.
constexpr int MaxDepth = 64;
// Messages nobody waited for yet, at the most; the oldest go first.
constexpr size_t MaxPending = 256;

class TDBusError {
 public:
  TDBusError() { dbus_error_init(&FError); }
  ~TDBusError() { dbus_error_free(&FError); }
  TDBusError(const TDBusError&) = delete;
  TDBusError& operator=(const TDBusError&) = delete;
  DBusError* operator&() { return &FError; }
  bool IsSet() const { return dbus_error_is_set(&FError); }
  std::string Name() const { return FError.name ? FError.name : ""; }
  std::string Message() const { return FError.message ? FError.message : ""; }

 private:
  DBusError FError;
};

struct TMessageUnref {
  void operator()(DBusMessage* message) const { dbus_message_unref(message); }
};
using TMessagePtr = std::unique_ptr<DBusMessage, TMessageUnref>;

std::shared_ptr<DBusMessage> Shared(DBusMessage* message) { return {message, TMessageUnref()}; }

const char* Text(const std::string& text) { return text.empty() ? nullptr : text.c_str(); }

TDBusValue ReadValue(DBusMessageIter* iter, int depth);

TDBusValue ReadContainer(DBusMessageIter* iter, int type, int depth) {
  DBusMessageIter inner;
  dbus_message_iter_recurse(iter, &inner);
  if (type == DBUS_TYPE_VARIANT) return ReadValue(&inner, depth + 1);
  if (type == DBUS_TYPE_ARRAY && dbus_message_iter_get_element_type(iter) == DBUS_TYPE_DICT_ENTRY) {
    TDBusValue::TDict dict;
    for (; dbus_message_iter_get_arg_type(&inner) == DBUS_TYPE_DICT_ENTRY; dbus_message_iter_next(&inner)) {
      DBusMessageIter entry;
      dbus_message_iter_recurse(&inner, &entry);
      dict.Keys.push_back(ReadValue(&entry, depth + 2));
      dbus_message_iter_next(&entry);
      dict.Values.push_back(ReadValue(&entry, depth + 2));
    }
    return TDBusValue::FromDict(std::move(dict));
  }
  TDBusValue::TList list;
  for (; dbus_message_iter_get_arg_type(&inner) != DBUS_TYPE_INVALID; dbus_message_iter_next(&inner))
    list.push_back(ReadValue(&inner, depth + 1));
  return TDBusValue::FromList(std::move(list));
}

TDBusValue ReadValue(DBusMessageIter* iter, int depth) {
  int type = dbus_message_iter_get_arg_type(iter);
  if (depth > MaxDepth) return {};
  DBusBasicValue basic{};
  switch (type) {
    case DBUS_TYPE_ARRAY:
    case DBUS_TYPE_STRUCT:
    case DBUS_TYPE_VARIANT:
      return ReadContainer(iter, type, depth);
    case DBUS_TYPE_INVALID:
      return {};
    default:
      break;
  }
  dbus_message_iter_get_basic(iter, &basic);
  switch (type) {
    case DBUS_TYPE_BOOLEAN:
      return TDBusValue::FromBoolean(basic.bool_val != 0);
    case DBUS_TYPE_BYTE:
      return TDBusValue::FromUnsigned(basic.byt);
    case DBUS_TYPE_INT16:
      return TDBusValue::FromSigned(basic.i16);
    case DBUS_TYPE_UINT16:
      return TDBusValue::FromUnsigned(basic.u16);
    case DBUS_TYPE_INT32:
      return TDBusValue::FromSigned(basic.i32);
    case DBUS_TYPE_UINT32:
      return TDBusValue::FromUnsigned(basic.u32);
    case DBUS_TYPE_INT64:
      return TDBusValue::FromSigned(basic.i64);
    case DBUS_TYPE_UINT64:
      return TDBusValue::FromUnsigned(basic.u64);
    case DBUS_TYPE_DOUBLE:
      return TDBusValue::FromDouble(basic.dbl);
    case DBUS_TYPE_STRING:
    case DBUS_TYPE_OBJECT_PATH:
    case DBUS_TYPE_SIGNATURE:
      return TDBusValue::FromText(basic.str ? basic.str : "");
    case DBUS_TYPE_UNIX_FD:
      // libdbus hands out a duplicate of its own.
      return TDBusValue::FromFd(basic.fd);
    default:
      return {};
  }
}

bool AppendBasic(DBusMessageIter* iter, int type, const void* value) {
  return dbus_message_iter_append_basic(iter, type, value) != 0;
}

bool AppendOption(DBusMessageIter* dict, const std::string& key, const TDBusOption& value) {
  DBusMessageIter entry, variant;
  const char* keyText = key.c_str();
  if (!dbus_message_iter_open_container(dict, DBUS_TYPE_DICT_ENTRY, nullptr, &entry)) return false;
  bool ok = AppendBasic(&entry, DBUS_TYPE_STRING, &keyText);
  const char* signature = std::visit(
      [](const auto& v) -> const char* {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, bool>) return DBUS_TYPE_BOOLEAN_AS_STRING;
        if constexpr (std::is_same_v<T, int32_t>) return DBUS_TYPE_INT32_AS_STRING;
        if constexpr (std::is_same_v<T, uint32_t>) return DBUS_TYPE_UINT32_AS_STRING;
        return DBUS_TYPE_STRING_AS_STRING;
      },
      value);
  if (ok && dbus_message_iter_open_container(&entry, DBUS_TYPE_VARIANT, signature, &variant)) {
    ok = std::visit(
        [&variant](const auto& v) {
          using T = std::decay_t<decltype(v)>;
          if constexpr (std::is_same_v<T, bool>) {
            dbus_bool_t b = v;
            return AppendBasic(&variant, DBUS_TYPE_BOOLEAN, &b);
          } else if constexpr (std::is_same_v<T, int32_t>) {
            return AppendBasic(&variant, DBUS_TYPE_INT32, &v);
          } else if constexpr (std::is_same_v<T, uint32_t>) {
            return AppendBasic(&variant, DBUS_TYPE_UINT32, &v);
          } else {
            const char* s = v.c_str();
            return AppendBasic(&variant, DBUS_TYPE_STRING, &s);
          }
        },
        value);
    ok = dbus_message_iter_close_container(&entry, &variant) && ok;
  } else {
    ok = false;
  }
  return dbus_message_iter_close_container(dict, &entry) && ok;
}

int RemainingMs(TClock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - TClock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

}  // namespace

TDBusValue::TOwnedFd::~TOwnedFd() {
  if (Fd >= 0) close(Fd);
}

TDBusValue TDBusValue::FromFd(int fd) { return TDBusValue(std::make_shared<TOwnedFd>(fd)); }

std::optional<bool> TDBusValue::Boolean() const {
  if (auto* b = std::get_if<bool>(&FValue)) return *b;
  return std::nullopt;
}

std::optional<int64_t> TDBusValue::Integer() const {
  if (auto* i = std::get_if<int64_t>(&FValue)) return *i;
  if (auto* u = std::get_if<uint64_t>(&FValue))
    if (*u <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return static_cast<int64_t>(*u);
  return std::nullopt;
}

std::optional<double> TDBusValue::Number() const {
  if (auto* d = std::get_if<double>(&FValue)) return *d;
  if (auto* i = std::get_if<int64_t>(&FValue)) return static_cast<double>(*i);
  if (auto* u = std::get_if<uint64_t>(&FValue)) return static_cast<double>(*u);
  return std::nullopt;
}

const std::string* TDBusValue::Text() const { return std::get_if<std::string>(&FValue); }
const TDBusValue::TList* TDBusValue::List() const { return std::get_if<TList>(&FValue); }
const TDBusValue::TDict* TDBusValue::Dict() const { return std::get_if<TDict>(&FValue); }

const TDBusValue* TDBusValue::Field(std::string_view key) const {
  const TDict* dict = Dict();
  if (!dict) return nullptr;
  for (size_t i = 0; i < dict->Keys.size() && i < dict->Values.size(); ++i)
    if (const std::string* text = dict->Keys[i].Text(); text && *text == key) return &dict->Values[i];
  return nullptr;
}

int TDBusValue::Fd() const {
  if (auto* fd = std::get_if<std::shared_ptr<TOwnedFd>>(&FValue)) return (*fd)->Fd;
  return -1;
}

TDBusArguments& TDBusArguments::String(std::string_view value) {
  FArguments.emplace_back(std::string(value));
  return *this;
}
TDBusArguments& TDBusArguments::ObjectPath(std::string_view value) {
  FArguments.emplace_back(TObjectPath{std::string(value)});
  return *this;
}
TDBusArguments& TDBusArguments::Boolean(bool value) {
  FArguments.emplace_back(value);
  return *this;
}
TDBusArguments& TDBusArguments::Int32(int32_t value) {
  FArguments.emplace_back(value);
  return *this;
}
TDBusArguments& TDBusArguments::UInt32(uint32_t value) {
  FArguments.emplace_back(value);
  return *this;
}
TDBusArguments& TDBusArguments::Strings(std::vector<std::string> value) {
  FArguments.emplace_back(std::move(value));
  return *this;
}
TDBusArguments& TDBusArguments::Options(TDBusOptions value) {
  FArguments.emplace_back(std::move(value));
  return *this;
}
TDBusArguments& TDBusArguments::UnixFd(int fd) {
  FArguments.emplace_back(TFd{fd});
  return *this;
}

bool TDBusArguments::CarriesFds() const {
  for (const TArgument& argument : FArguments)
    if (std::holds_alternative<TFd>(argument)) return true;
  return false;
}

bool TDBusArguments::AppendTo(DBusMessage* message) const {
  // libdbus aborts the process on text that is not UTF-8 or a malformed
  // path: check them first.
  for (const TArgument& argument : FArguments) {
    if (auto* s = std::get_if<std::string>(&argument); s && !dbus_validate_utf8(s->c_str(), nullptr)) return false;
    if (auto* p = std::get_if<TObjectPath>(&argument); p && !dbus_validate_path(p->Path.c_str(), nullptr)) return false;
    if (auto* list = std::get_if<std::vector<std::string>>(&argument))
      for (const std::string& s : *list)
        if (!dbus_validate_utf8(s.c_str(), nullptr)) return false;
    if (auto* options = std::get_if<TDBusOptions>(&argument))
      for (const auto& [key, value] : *options) {
        if (!dbus_validate_utf8(key.c_str(), nullptr)) return false;
        if (auto* s = std::get_if<std::string>(&value); s && !dbus_validate_utf8(s->c_str(), nullptr)) return false;
      }
  }
  DBusMessageIter iter;
  dbus_message_iter_init_append(message, &iter);
  for (const TArgument& argument : FArguments) {
    bool ok = std::visit(
        [&iter](const auto& v) {
          using T = std::decay_t<decltype(v)>;
          if constexpr (std::is_same_v<T, std::string>) {
            const char* s = v.c_str();
            return AppendBasic(&iter, DBUS_TYPE_STRING, &s);
          } else if constexpr (std::is_same_v<T, TObjectPath>) {
            const char* s = v.Path.c_str();
            return AppendBasic(&iter, DBUS_TYPE_OBJECT_PATH, &s);
          } else if constexpr (std::is_same_v<T, bool>) {
            dbus_bool_t b = v;
            return AppendBasic(&iter, DBUS_TYPE_BOOLEAN, &b);
          } else if constexpr (std::is_same_v<T, int32_t>) {
            return AppendBasic(&iter, DBUS_TYPE_INT32, &v);
          } else if constexpr (std::is_same_v<T, uint32_t>) {
            return AppendBasic(&iter, DBUS_TYPE_UINT32, &v);
          } else if constexpr (std::is_same_v<T, TFd>) {
            return AppendBasic(&iter, DBUS_TYPE_UNIX_FD, &v.Fd);
          } else if constexpr (std::is_same_v<T, std::vector<std::string>>) {
            DBusMessageIter array;
            if (!dbus_message_iter_open_container(&iter, DBUS_TYPE_ARRAY, DBUS_TYPE_STRING_AS_STRING, &array))
              return false;
            bool all = true;
            for (const std::string& s : v) {
              const char* text = s.c_str();
              all = all && AppendBasic(&array, DBUS_TYPE_STRING, &text);
            }
            return dbus_message_iter_close_container(&iter, &array) && all;
          } else {
            DBusMessageIter dict;
            if (!dbus_message_iter_open_container(&iter, DBUS_TYPE_ARRAY, "{sv}", &dict)) return false;
            bool all = true;
            for (const auto& [key, value] : v) all = all && AppendOption(&dict, key, value);
            return dbus_message_iter_close_container(&iter, &dict) && all;
          }
        },
        argument);
    if (!ok) return false;
  }
  return true;
}

std::vector<TDBusValue> ReadDBusValues(DBusMessage* message) {
  std::vector<TDBusValue> values;
  DBusMessageIter iter;
  if (!dbus_message_iter_init(message, &iter)) return values;
  do values.push_back(ReadValue(&iter, 0));
  while (dbus_message_iter_next(&iter));
  return values;
}

TDBusConnection::TDBusConnection(DBusConnection* connection) : FConnection(connection) {
  dbus_connection_set_exit_on_disconnect(FConnection, FALSE);
  dbus_connection_set_max_message_size(FConnection, MaxMessage);
  dbus_connection_set_max_received_size(FConnection, MaxMessage);
}

TDBusConnection::~TDBusConnection() {
  dbus_connection_close(FConnection);
  dbus_connection_unref(FConnection);
}

std::unique_ptr<TDBusConnection> TDBusConnection::OpenSession(int timeoutMs) {
  if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); address && *address)
    return Open(address, timeoutMs);
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (!runtime || !*runtime) return nullptr;
  std::string path = std::string(runtime) + "/bus";
  if (access(path.c_str(), F_OK) != 0) return nullptr;
  // The path goes into an address: escape what the address syntax reserves.
  char* escaped = dbus_address_escape_value(path.c_str());
  if (!escaped) return nullptr;
  std::string address = std::string("unix:path=") + escaped;
  dbus_free(escaped);
  return Open(address, timeoutMs);
}

std::unique_ptr<TDBusConnection> TDBusConnection::Open(const std::string& address, int timeoutMs) {
  TDBusError error;
  DBusConnection* raw = dbus_connection_open_private(address.c_str(), &error);
  if (!raw) return nullptr;
  std::unique_ptr<TDBusConnection> connection(new TDBusConnection(raw));
  if (!connection->Greet(timeoutMs)) return nullptr;
  return connection;
}

// Authentication and the bus's Hello, each bounded: libdbus's own waits
// for both without a limit.
bool TDBusConnection::Greet(int timeoutMs) {
  auto deadline = TClock::now() + std::chrono::milliseconds(timeoutMs);
  while (!dbus_connection_get_is_authenticated(FConnection)) {
    int left = RemainingMs(deadline);
    if (left == 0 || !dbus_connection_get_is_connected(FConnection)) return false;
    dbus_connection_read_write(FConnection, left);
  }
  TDBusReply reply =
      Call({DBUS_SERVICE_DBUS, DBUS_PATH_DBUS, DBUS_INTERFACE_DBUS, "Hello", {}}, std::max(RemainingMs(deadline), 1));
  if (!reply.Ok || reply.Values.empty() || !reply.Values[0].Text()) return false;
  FUniqueName = *reply.Values[0].Text();
  return dbus_bus_set_unique_name(FConnection, FUniqueName.c_str()) != 0;
}

bool TDBusConnection::PassesFds() const { return dbus_connection_can_send_type(FConnection, DBUS_TYPE_UNIX_FD); }

TDBusReply TDBusConnection::Call(const TDBusCall& call, int timeoutMs) {
  TDBusReply result;
  if (!dbus_validate_path(call.Path.c_str(), nullptr) || !dbus_validate_member(call.Member.c_str(), nullptr) ||
      (!call.Interface.empty() && !dbus_validate_interface(call.Interface.c_str(), nullptr)) ||
      (!call.Destination.empty() && !dbus_validate_bus_name(call.Destination.c_str(), nullptr))) {
    result.ErrorName = DBUS_ERROR_INVALID_ARGS;
    result.ErrorMessage = "malformed destination, path, interface or member";
    return result;
  }
  TMessagePtr message(dbus_message_new_method_call(Text(call.Destination), call.Path.c_str(), Text(call.Interface),
                                                   call.Member.c_str()));
  if (!message) {
    result.ErrorName = DBUS_ERROR_NO_MEMORY;
    return result;
  }
  if (call.Arguments.CarriesFds() && !PassesFds()) {
    result.ErrorName = DBUS_ERROR_NOT_SUPPORTED;
    result.ErrorMessage = "the bus connection does not pass file descriptors";
    return result;
  }
  if (!call.Arguments.AppendTo(message.get())) {
    result.ErrorName = DBUS_ERROR_INVALID_ARGS;
    result.ErrorMessage = "an argument could not be marshalled";
    return result;
  }
  TDBusError error;
  // Messages that come meanwhile stay in libdbus's queue until Receive.
  TMessagePtr reply(dbus_connection_send_with_reply_and_block(FConnection, message.get(), timeoutMs, &error));
  if (!reply) {
    result.ErrorName = error.IsSet() ? error.Name() : DBUS_ERROR_FAILED;
    result.ErrorMessage = error.Message();
    return result;
  }
  result.Ok = true;
  result.Values = ReadDBusValues(reply.get());
  return result;
}

bool TDBusConnection::AddMatch(const std::string& rule, int timeoutMs) {
  TDBusCall call{DBUS_SERVICE_DBUS, DBUS_PATH_DBUS, DBUS_INTERFACE_DBUS, "AddMatch", {}};
  call.Arguments.String(rule);
  return Call(call, timeoutMs).Ok;
}

bool TDBusConnection::Receive(int timeoutMs) {
  auto take = [this] {
    bool any = false;
    while (DBusMessage* raw = dbus_connection_pop_message(FConnection)) {
      auto message = Shared(raw);
      int type = dbus_message_get_type(raw);
      if (type != DBUS_MESSAGE_TYPE_SIGNAL && type != DBUS_MESSAGE_TYPE_METHOD_CALL) continue;
      TDBusIncoming incoming;
      incoming.IsSignal = type == DBUS_MESSAGE_TYPE_SIGNAL;
      auto text = [](const char* s) { return std::string(s ? s : ""); };
      incoming.Sender = text(dbus_message_get_sender(raw));
      incoming.Path = text(dbus_message_get_path(raw));
      incoming.Interface = text(dbus_message_get_interface(raw));
      incoming.Member = text(dbus_message_get_member(raw));
      incoming.Values = ReadDBusValues(raw);
      incoming.Message = std::move(message);
      if (FPending.size() >= MaxPending) FPending.pop_front();
      FPending.push_back(std::move(incoming));
      any = true;
    }
    return any;
  };
  if (take()) return true;
  if (!dbus_connection_read_write(FConnection, timeoutMs)) return false;
  take();
  return dbus_connection_get_is_connected(FConnection);
}

template <typename TMatch>
std::optional<TDBusIncoming> TDBusConnection::WaitFor(int timeoutMs, const TMatch& match) {
  auto take = [&]() -> std::optional<TDBusIncoming> {
    for (auto it = FPending.begin(); it != FPending.end(); ++it)
      if (match(*it)) {
        TDBusIncoming found = std::move(*it);
        FPending.erase(it);
        return found;
      }
    return std::nullopt;
  };
  auto deadline = TClock::now() + std::chrono::milliseconds(timeoutMs);
  while (true) {
    if (auto found = take()) return found;
    int left = RemainingMs(deadline);
    bool connected = Receive(left);
    if (!connected || left == 0) return take();
  }
}

std::optional<TDBusIncoming> TDBusConnection::WaitForSignal(std::string_view path, std::string_view interface,
                                                            std::string_view member, int timeoutMs) {
  return WaitFor(timeoutMs, [&](const TDBusIncoming& m) {
    return m.IsSignal && (path.empty() || m.Path == path) && (interface.empty() || m.Interface == interface) &&
           (member.empty() || m.Member == member);
  });
}

bool TDBusConnection::RequestName(const std::string& name, int timeoutMs) {
  TDBusCall call{DBUS_SERVICE_DBUS, DBUS_PATH_DBUS, DBUS_INTERFACE_DBUS, "RequestName", {}};
  call.Arguments.String(name).UInt32(DBUS_NAME_FLAG_DO_NOT_QUEUE);
  TDBusReply reply = Call(call, timeoutMs);
  return reply.Ok && !reply.Values.empty() &&
         reply.Values[0].Integer() == std::optional<int64_t>(DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER);
}

std::optional<TDBusIncoming> TDBusConnection::WaitForMethodCall(int timeoutMs) {
  return WaitFor(timeoutMs, [](const TDBusIncoming& m) { return !m.IsSignal; });
}

bool TDBusConnection::Send(DBusMessage* message) {
  if (!dbus_connection_send(FConnection, message, nullptr)) return false;
  dbus_connection_flush(FConnection);
  return true;
}

bool TDBusConnection::Reply(const TDBusIncoming& call, const TDBusArguments& arguments) {
  if (!call.Message || (arguments.CarriesFds() && !PassesFds())) return false;
  TMessagePtr reply(dbus_message_new_method_return(call.Message.get()));
  return reply && arguments.AppendTo(reply.get()) && Send(reply.get());
}

bool TDBusConnection::ReplyError(const TDBusIncoming& call, const std::string& name, const std::string& message) {
  if (!call.Message || !dbus_validate_error_name(name.c_str(), nullptr) ||
      !dbus_validate_utf8(message.c_str(), nullptr))
    return false;
  TMessagePtr reply(dbus_message_new_error(call.Message.get(), name.c_str(), message.c_str()));
  return reply && Send(reply.get());
}

bool TDBusConnection::EmitSignal(const std::string& path, const std::string& interface, const std::string& member,
                                 const TDBusArguments& arguments) {
  if (!dbus_validate_path(path.c_str(), nullptr) || !dbus_validate_interface(interface.c_str(), nullptr) ||
      !dbus_validate_member(member.c_str(), nullptr))
    return false;
  TMessagePtr signal(dbus_message_new_signal(path.c_str(), interface.c_str(), member.c_str()));
  return signal && arguments.AppendTo(signal.get()) && Send(signal.get());
}
