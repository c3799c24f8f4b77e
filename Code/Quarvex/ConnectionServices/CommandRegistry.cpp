#include "Quarvex/ConnectionServices/CommandRegistry.hpp"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <string_view>

#include "Quarvex/Platform/Platform.hpp"
#include "Quarvex/Utils/Errors.hpp"
#include "Quarvex/Utils/TimeStringParser.hpp"
#include "Quarvex/Utils/utf8Text.hpp"

namespace quarvex {

void CommandRegistry::add(const std::string& name, std::size_t arity, CommandFunction function, CommandTurn turn) {
  commands_[name] = Entry{arity, std::move(function), turn};
}

bool CommandRegistry::contains(const std::string& name) const { return commands_.count(name) > 0; }

bool CommandRegistry::runs_beside_queue(const std::string& name) const {
  auto it = commands_.find(name);
  return it != commands_.end() && it->second.turn == CommandTurn::Beside;
}

std::vector<std::string> CommandRegistry::names() const {
  std::vector<std::string> result;
  for (const auto& [name, entry] : commands_) result.push_back(name);
  return result;
}

void CommandRegistry::check(const std::string& name, const Json& args) const {
  auto it = commands_.find(name);
  if (it == commands_.end()) throw CommandError("unknown command: " + utf8::cut(name));
  if (!args.is_array()) throw CommandError(name + ": the arguments must be a JSON array");
  if (args.size() != it->second.arity) {
    throw CommandError(name + " takes " + std::to_string(it->second.arity) + " argument(s), got " +
                       std::to_string(args.size()));
  }
}

void CommandRegistry::call(const std::string& name, const Json& args, CallbackSink& callbacks) const {
  check(name, args);
  const Entry& entry = commands_.at(name);
  if (entry.turn == CommandTurn::Beside) return entry.function(args, callbacks);
  StopSignal::Running running(stop_signal(), name);
  entry.function(args, callbacks);
}

namespace {

// A text of digits as a number; 0 when it is none or lies beyond 64 bits.
std::int64_t digits_value(const std::string& text) {
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return 0;
  const std::size_t first = std::min(text.find_first_not_of('0'), text.size());
  std::int64_t id = 0;
  const auto [end, error] = std::from_chars(text.data() + first, text.data() + text.size(), id);
  return error == std::errc() && end == text.data() + text.size() ? id : 0;
}

}  // namespace

std::int64_t gitlab_id_argument(const Json& value, const std::string& name) {
  // GitLab ids start at 1; a sign, a zero or a value beyond 64 bits names no project.
  std::int64_t id = 0;
  if (value.is_number_unsigned()) {
    if (value.get<std::uint64_t>() <= static_cast<std::uint64_t>(INT64_MAX)) id = value.get<std::int64_t>();
  } else if (value.is_number_integer()) {
    id = value.get<std::int64_t>();
  } else if (value.is_string()) {
    id = digits_value(value.get_ref<const std::string&>());
  }
  if (id > 0) return id;
  throw CommandError(name + " must be a GitLab id, a whole number from 1 up (as a number or a text of digits), got " +
                     utf8::cut(value.dump()));
}

std::string id_argument(const Json& value, const std::string& name) {
  return std::to_string(gitlab_id_argument(value, name));
}

std::string text_argument(const Json& value, const std::string& name) {
  if (!value.is_string()) throw CommandError(name + " must be a text, got " + utf8::cut(value.dump()));
  return value.get<std::string>();
}

Json times_argument(const Json& value, const std::string& name) {
  if (!value.is_array()) throw CommandError(name + " must be a list of time boxes");
  for (const auto& box : value) {
    if (!box.is_object() || !box.contains("fromVal") || !box.contains("toVal") || !box["fromVal"].is_string() ||
        !box["toVal"].is_string()) {
      throw CommandError(name + ": each time box needs the texts fromVal and toVal, got " + utf8::cut(box.dump()));
    }
  }
  return value;
}

std::vector<TimeBox> time_boxes_argument(const Json& value, const std::string& name) {
  std::vector<TimeBox> boxes;
  for (const auto& box : times_argument(value, name)) {
    TimeBox checked{box["fromVal"].get<std::string>(), box["toVal"].get<std::string>()};
    TimeStringParser::format_time_string(checked.from_val);
    TimeStringParser::format_time_string(checked.to_val);
    boxes.push_back(std::move(checked));
  }
  return boxes;
}

Json project_infos_argument(const Json& value, const std::string& name) {
  project_refs_argument(value, name);
  return value;
}

std::vector<ProjectRef> project_refs_argument(const Json& value, const std::string& name) {
  if (!value.is_array()) throw CommandError(name + " must be a list of projects");
  std::vector<ProjectRef> projects;
  for (const auto& info : value) {
    if (!info.is_object() || !info.contains("url") || !info["url"].is_string() || !info.contains("projectId")) {
      throw CommandError(name + ": each project needs a url text and a projectId, got " + utf8::cut(info.dump()));
    }
    projects.push_back({info["url"].get<std::string>(), gitlab_id_argument(info["projectId"], "projectId")});
  }
  return projects;
}

Json FlowWorkflow::to_json() const {
  if (!family.empty()) return {{"family", family}};
  if (!labels.empty()) return {{"labels", labels}};
  return nullptr;
}

FlowWorkflow workflow_argument(const Json& value, const std::string& name) {
  const std::string form = name + R"( must be null, {"family": NAME} or {"labels": [NAMES]}, got )";
  FlowWorkflow workflow;
  if (value.is_null() || (value.is_object() && value.empty())) return workflow;
  if (!value.is_object() || value.size() != 1) throw CommandError(form + utf8::cut(value.dump()));
  if (const auto family = value.find("family"); family != value.end()) {
    if (!family->is_string()) throw CommandError(form + utf8::cut(value.dump()));
    std::string text = family->get<std::string>();
    for (const std::string_view tail : {"::*", "::"}) {
      if (text.ends_with(tail)) text.resize(text.size() - tail.size());
    }
    if (text.empty()) throw CommandError(name + ": the label family needs a name");
    workflow.family = std::move(text);
    return workflow;
  }
  const auto labels = value.find("labels");
  if (labels == value.end() || !labels->is_array() || labels->empty()) {
    throw CommandError(form + utf8::cut(value.dump()));
  }
  for (const Json& label : *labels) {
    if (!label.is_string() || label.get<std::string>().empty()) {
      throw CommandError(name + ": each stage label must be a text, got " + utf8::cut(label.dump()));
    }
    if (std::find(workflow.labels.begin(), workflow.labels.end(), label.get<std::string>()) != workflow.labels.end()) {
      throw CommandError(name + ": the stage label " + label.dump() + " is named twice");
    }
    workflow.labels.push_back(label.get<std::string>());
  }
  return workflow;
}

}  // namespace quarvex
