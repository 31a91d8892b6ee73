#include "platform/desktop/AtspiSwitch.h"

#include <fcntl.h>
#include <gio/gio.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace {

constexpr const char* StatusOwner = "org.a11y.Bus";
constexpr const char* StatusPath = "/org/a11y/bus";
constexpr const char* StatusInterface = "org.a11y.Status";
constexpr const char* EnabledProperty = "IsEnabled";
constexpr const char* PropertiesInterface = "org.freedesktop.DBus.Properties";
// Switching back off at the end, by this process or the watcher.
constexpr int SwitchOffTimeoutMs = 1000;
constexpr int WatcherSwitchOffTimeoutMs = 3000;
// What this process writes to the watcher when it switched back itself.
constexpr char DismissByte = 'd';

struct TUnref {
  void operator()(void* object) const {
    if (object) g_object_unref(object);
  }
};
struct TVariantUnref {
  void operator()(GVariant* variant) const {
    if (variant) g_variant_unref(variant);
  }
};
using TVariantPtr = std::unique_ptr<GVariant, TVariantUnref>;

class TGErrorHolder {
 public:
  ~TGErrorHolder() {
    if (FError) g_error_free(FError);
  }
  GError** operator&() { return &FError; }
  explicit operator bool() const { return FError != nullptr; }

 private:
  GError* FError = nullptr;
};

// The watcher: a session of its own, no terminal, nothing of this
// process's files held open (so no reader of its output waits for it),
// deaf to the signals that end a terminal's jobs. Once the pipe ends
// without the dismissing byte, this process is gone and the watcher
// switches accessibility back off. Only system calls from here on: the
// process it was forked from may have held any lock.
[[noreturn]] void Watch(int pipe, const TDBusPrepared& switchOff) {
  setsid();
  int null = open("/dev/null", O_RDWR);
  if (null >= 0)
    for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) dup2(null, fd);
  constexpr int Watched = STDERR_FILENO + 1;
  if (pipe != Watched) dup2(pipe, Watched);
  close_range(Watched + 1, ~0U, 0);
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  for (int signal : {SIGINT, SIGHUP, SIGTERM, SIGQUIT, SIGPIPE}) sigaction(signal, &ignore, nullptr);
  while (true) {
    char byte = 0;
    ssize_t got = read(Watched, &byte, 1);
    if (got < 0 && errno == EINTR) continue;
    if (got == 0) SendPreparedDBus(switchOff, WatcherSwitchOffTimeoutMs);
    _exit(0);
  }
}

}  // namespace

std::unique_ptr<TAccessibilitySwitch> TAccessibilitySwitch::SwitchOnIfOff(std::chrono::milliseconds timeout) {
  const char* keep = std::getenv("OSTRANE_KEEP_ACCESSIBILITY");
  if (keep && std::strcmp(keep, "1") == 0) return nullptr;
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (!address) return nullptr;
  auto socketAddress = ParseDBusUnixAddress(address);
  if (!socketAddress) return nullptr;
  const int timeoutMs = static_cast<int>(timeout.count());
  TGErrorHolder error;
  std::unique_ptr<GDBusConnection, TUnref> bus(g_dbus_connection_new_for_address_sync(
      address,
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, &error));
  if (!bus || error) return nullptr;
  TVariantPtr reply(g_dbus_connection_call_sync(bus.get(), StatusOwner, StatusPath, PropertiesInterface, "Get",
                                                g_variant_new("(ss)", StatusInterface, EnabledProperty),
                                                G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NONE, timeoutMs, nullptr,
                                                &error));
  if (!reply || error) return nullptr;
  GVariant* boxed = nullptr;
  g_variant_get(reply.get(), "(v)", &boxed);
  TVariantPtr value(boxed);
  if (!value || !g_variant_is_of_type(value.get(), G_VARIANT_TYPE_BOOLEAN) || g_variant_get_boolean(value.get()))
    return nullptr;
  std::unique_ptr<TAccessibilitySwitch> result(new TAccessibilitySwitch);
  result->FSwitchOff =
      PrepareDBusCall(*socketAddress, DBusMethodCall(2, StatusOwner, StatusPath, PropertiesInterface, "Set", "ssv",
                                                     DBusSetBooleanBody(StatusInterface, EnabledProperty, false)));
  result->FOwner = getpid();
  // The watcher first: from the moment it is on, something switches it back.
  if (!result->StartWatcher()) return nullptr;
  TVariantPtr set(
      g_dbus_connection_call_sync(bus.get(), StatusOwner, StatusPath, PropertiesInterface, "Set",
                                  g_variant_new("(ssv)", StatusInterface, EnabledProperty, g_variant_new_boolean(TRUE)),
                                  nullptr, G_DBUS_CALL_FLAGS_NONE, timeoutMs, nullptr, &error));
  g_dbus_connection_close_sync(bus.get(), nullptr, nullptr);
  // Not switched, or not known to be: the destructor switches it off to be sure.
  if (!set || error) return nullptr;
  return result;
}

bool TAccessibilitySwitch::StartWatcher() {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return false;
  pid_t pid = fork();
  if (pid == 0) Watch(fds[0], FSwitchOff);
  close(fds[0]);
  if (pid < 0) {
    close(fds[1]);
    return false;
  }
  FWatcher = pid;
  FWatchPipe = fds[1];
  return true;
}

TAccessibilitySwitch::~TAccessibilitySwitch() {
  if (FWatcher < 0 || getpid() != FOwner) return;
  // Switched back here, the watcher is dismissed; otherwise it tries.
  if (SendPreparedDBus(FSwitchOff, SwitchOffTimeoutMs)) {
    ssize_t written;
    do written = write(FWatchPipe, &DismissByte, 1);
    while (written < 0 && errno == EINTR);
  }
  close(FWatchPipe);
  // It ends at once either way; reaped when it has.
  for (int i = 0; i < 20 && waitpid(FWatcher, nullptr, WNOHANG) == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
}
