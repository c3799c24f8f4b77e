#pragma once
// The commands that the page (or a script) calls by name, with positional JSON arguments.
// Both front ends and the tests share one registry; results leave only through the sink.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "Quarvex/Platform/BridgeCommands.hpp"
#include "Quarvex/Utils/Json.hpp"

namespace quarvex {

using CommandFunction = std::function<void(const Json& args, CallbackSink& callbacks)>;

// Queued: the front end runs it after the commands called before it, and it may be stopped.
// Beside: answered at once, even while a queued command runs (so it must be safe beside any).
enum class CommandTurn { Queued, Beside };

class CommandRegistry : public BridgeCommands {
 public:
  // `arity` is the exact number of positional arguments the command takes.
  void add(const std::string& name, std::size_t arity, CommandFunction function,
           CommandTurn turn = CommandTurn::Queued);
  bool contains(const std::string& name) const;
  bool runs_beside_queue(const std::string& name) const override;
  std::vector<std::string> names() const;
  // Checks the name and the number of arguments (CommandError), then runs the command; a queued
  // one counts as the running command of the stop signal until it ends.
  void call(const std::string& name, const Json& args, CallbackSink& callbacks) const override;
  // Only the checks of `call`, for front ends that answer bad calls before queueing them.
  void check(const std::string& name, const Json& args) const override;

 private:
  struct Entry {
    std::size_t arity;
    CommandFunction function;
    CommandTurn turn;
  };
  std::map<std::string, Entry> commands_;
};

// A time box as the page sends it: both bounds GitLab timestamps, inclusive.
struct TimeBox {
  std::string from_val;
  std::string to_val;
};

// A project on a server: the server's address and the project's id there.
struct ProjectRef {
  std::string url;
  std::int64_t id = 0;
};

// Which labels are stages of the flow analyses: a scoped label family ("workflow" for
// "workflow::*"), an ordered list of labels, or neither (then only open and closed).
struct FlowWorkflow {
  std::string family;
  std::vector<std::string> labels;
  bool has_stages() const { return !family.empty() || !labels.empty(); }
  Json to_json() const;
};

// Argument readers, the one place where command arguments are checked: each throws CommandError
// naming the argument when the value does not fit.
// A GitLab id from the page, a number or a text of digits (leading zeros allowed: "042" is 42).
std::int64_t gitlab_id_argument(const Json& value, const std::string& name);
// The same id as its decimal text without leading zeros, the form of URLs, file names and messages.
std::string id_argument(const Json& value, const std::string& name);
std::string text_argument(const Json& value, const std::string& name);
// A list of {"fromVal", "toVal"} time boxes, both texts.
Json times_argument(const Json& value, const std::string& name);
// The same list, each bound also a GitLab timestamp (TimeFormatError otherwise).
std::vector<TimeBox> time_boxes_argument(const Json& value, const std::string& name);
// A list of {"url", "projectId"} project-info objects.
Json project_infos_argument(const Json& value, const std::string& name);
std::vector<ProjectRef> project_refs_argument(const Json& value, const std::string& name);
// null or {} (no stages), {"family": "workflow"} (also "workflow::*"), or {"labels": [texts]}.
FlowWorkflow workflow_argument(const Json& value, const std::string& name);

}  // namespace quarvex
