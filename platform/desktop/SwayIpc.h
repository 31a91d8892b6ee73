#pragma once
// The IPC socket of sway and compositors speaking its protocol ($SWAYSOCK):
// the tree of outputs, workspaces and windows, and commands. Each request
// has its own connection and a bounded wait, so a compositor that stops
// answering costs at most the wait.

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "platform/desktop/JsonValue.h"

class TSwayIpc {
 public:
  static constexpr std::chrono::milliseconds ReplyBudget{1000};
  // Replies larger than this are taken as a fault.
  static constexpr uint32_t MaxReply = 64u << 20;

  explicit TSwayIpc(std::string socketPath) : FSocketPath(std::move(socketPath)) {}
  // From $SWAYSOCK; nothing when it is not set.
  static std::optional<TSwayIpc> FromEnvironment();

  // The reply to GET_TREE / GET_OUTPUTS; nothing when there is none in time.
  std::optional<TJsonValue> Tree() const { return Request(GetTree, ""); }
  std::optional<TJsonValue> Outputs() const { return Request(GetOutputs, ""); }
  // Runs a command ("[con_id=5] focus"); whether the compositor took it.
  bool Command(const std::string& command) const;

 private:
  enum : uint32_t { RunCommand = 0, GetOutputs = 3, GetTree = 4 };
  std::optional<TJsonValue> Request(uint32_t type, const std::string& payload) const;

  std::string FSocketPath;
};
