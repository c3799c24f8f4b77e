#pragma once
// What the bridge needs of the commands it serves, so that it knows none of them: the checks of a
// call, its turn, and the call itself. The command registry is the one implementation.
#include <string>

#include "Quarvex/Utils/Json.hpp"

namespace quarvex {

// Where callbacks go: a page function called by name with positional arguments.
class CallbackSink {
 public:
  virtual ~CallbackSink() = default;
  virtual void callback(const std::string& name, const Json& args) = 0;
};

class BridgeCommands {
 public:
  virtual ~BridgeCommands() = default;
  // Throws CommandError, with the message the caller gets, for an unknown name or arguments
  // that do not fit; runs nothing.
  virtual void check(const std::string& name, const Json& args) const = 0;
  // Answered at once instead of after the queued commands (it must be safe beside any).
  virtual bool runs_beside_queue(const std::string& name) const = 0;
  // Checks, then runs the command; it may throw WorkStopped when the user stopped it.
  virtual void call(const std::string& name, const Json& args, CallbackSink& callbacks) const = 0;
};

}  // namespace quarvex
