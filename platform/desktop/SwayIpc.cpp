#include "platform/desktop/SwayIpc.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

using TClock = std::chrono::steady_clock;

constexpr char Magic[] = "i3-ipc";
constexpr size_t MagicSize = 6;
constexpr size_t HeaderSize = MagicSize + 8;

class TSocket {
 public:
  explicit TSocket(int fd) : FFd(fd) {}
  ~TSocket() {
    if (FFd >= 0) close(FFd);
  }
  TSocket(const TSocket&) = delete;
  TSocket& operator=(const TSocket&) = delete;
  int Fd() const { return FFd; }

 private:
  int FFd;
};

// Waits for the socket to be ready for the events until the deadline.
bool WaitReady(int fd, short events, TClock::time_point deadline) {
  while (true) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - TClock::now()).count();
    if (left <= 0) return false;
    pollfd p{fd, events, 0};
    int n = poll(&p, 1, static_cast<int>(left));
    if (n > 0) return (p.revents & events) != 0;
    if (n < 0 && errno != EINTR) return false;
  }
}

bool SendAll(int fd, const std::string& bytes, TClock::time_point deadline) {
  size_t sent = 0;
  while (sent < bytes.size()) {
    if (!WaitReady(fd, POLLOUT, deadline)) return false;
    ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    sent += static_cast<size_t>(n);
  }
  return true;
}

bool ReceiveAll(int fd, char* buffer, size_t size, TClock::time_point deadline) {
  size_t got = 0;
  while (got < size) {
    if (!WaitReady(fd, POLLIN, deadline)) return false;
    ssize_t n = recv(fd, buffer + got, size - got, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    got += static_cast<size_t>(n);
  }
  return true;
}

std::string Header(uint32_t length, uint32_t type) {
  std::string header(Magic, MagicSize);
  header.append(reinterpret_cast<const char*>(&length), 4);
  header.append(reinterpret_cast<const char*>(&type), 4);
  return header;
}

}  // namespace

std::optional<TSwayIpc> TSwayIpc::FromEnvironment() {
  const char* path = std::getenv("SWAYSOCK");
  if (!path || !*path) return std::nullopt;
  return TSwayIpc(path);
}

std::optional<TJsonValue> TSwayIpc::Request(uint32_t type, const std::string& payload) const {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (FSocketPath.size() >= sizeof address.sun_path) return std::nullopt;
  std::memcpy(address.sun_path, FSocketPath.data(), FSocketPath.size());
  TSocket socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (socket.Fd() < 0) return std::nullopt;
  auto deadline = TClock::now() + ReplyBudget;
  if (connect(socket.Fd(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 &&
      (errno != EINPROGRESS || !WaitReady(socket.Fd(), POLLOUT, deadline)))
    return std::nullopt;
  if (!SendAll(socket.Fd(), Header(static_cast<uint32_t>(payload.size()), type) + payload, deadline))
    return std::nullopt;
  char header[HeaderSize];
  if (!ReceiveAll(socket.Fd(), header, HeaderSize, deadline) || std::memcmp(header, Magic, MagicSize) != 0)
    return std::nullopt;
  uint32_t length = 0, replyType = 0;
  std::memcpy(&length, header + MagicSize, 4);
  std::memcpy(&replyType, header + MagicSize + 4, 4);
  if (replyType != type || length > MaxReply) return std::nullopt;
  std::string reply(length, '\0');
  if (!ReceiveAll(socket.Fd(), reply.data(), length, deadline)) return std::nullopt;
  return TJsonValue::Parse(reply);
}

bool TSwayIpc::Command(const std::string& command) const {
  auto reply = Request(RunCommand, command);
  if (!reply || reply->Elements().empty()) return false;
  for (const TJsonValue& result : reply->Elements())
    if (!result["success"].Bool()) return false;
  return true;
}
