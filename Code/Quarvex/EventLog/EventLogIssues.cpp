#include "Quarvex/EventLog/EventLogIssues.hpp"

#include <string_view>

namespace quarvex {
namespace {

using Field = EventLogIssues::Field;

// In the order of Field.
constexpr std::string_view kFieldNames[] = {
    "_description", "_creation_time",    "_closing_time", "_notes_count", "_has_tasks",
    "_total_tasks", "_completed_tasks", "_participants", "_assigne",     "_milestone_assigned",
};
constexpr std::size_t kFields = std::size(kFieldNames);
static_assert(kFields == EventLogIssues::kFieldCount && kFieldNames[kFields - 1] == "_milestone_assigned");

std::size_t index_of(Field field) { return static_cast<std::size_t>(field); }

// The field a key names, trying the one expected next first (members come in the miner's order).
std::size_t field_of(std::string_view key, std::size_t expected) {
  if (expected < kFields && kFieldNames[expected] == key) return expected;
  for (std::size_t i = 0; i < kFields; ++i) {
    if (kFieldNames[i] == key) return i;
  }
  return kFields;
}

const Json* member(const Json::object_t& object, std::string_view key) {
  for (const auto& [name, value] : object) {
    if (name == key) return &value;
  }
  return nullptr;
}

}  // namespace

EventLogIssues::Issue::Issue(const Json& issue) : issue_(&issue) {
  if (!issue.is_object()) return;
  const auto& members = issue.get_ref<const Json::object_t&>();
  notes_ = member(members, "_issue_notes");
  general_info_ = member(members, "_general_info");
  if (!general_info_ || !general_info_->is_object()) return;
  std::size_t expected = 0;
  for (const auto& [key, value] : general_info_->get_ref<const Json::object_t&>()) {
    const std::size_t found = field_of(key, expected);
    if (found == kFields) continue;
    fields_[found] = &value;
    expected = found + 1;
  }
}

// Where a member was not found, the lookup is made again so that it fails as a lookup fails.
const Json& EventLogIssues::Issue::general_info() const {
  return general_info_ ? *general_info_ : issue_->at("_general_info");
}

const Json& EventLogIssues::Issue::field(Field field) const {
  const Json* value = fields_[index_of(field)];
  return value ? *value : general_info().at(std::string(kFieldNames[index_of(field)]));
}

const Json& EventLogIssues::Issue::notes() const { return notes_ ? *notes_ : issue_->at("_issue_notes"); }

EventLogIssues::EventLogIssues(const Json& issues) {
  if (issues.is_array()) issues_.reserve(issues.size());
  for (const Json& issue : issues) issues_.emplace_back(issue);
}

const std::string& stored_text(const Json& value) {
  if (!value.is_string()) static_cast<void>(value.get<std::string>());  // throws the error a copy would
  return value.get_ref<const std::string&>();
}

}  // namespace quarvex
