#include "Quarvex/EventLog/EventLogIssues.hpp"

#include <string_view>

#include "Quarvex/EventLog/RecordShape.hpp"
#include "Quarvex/Models/GitLabModels/GlIssue.hpp"

namespace quarvex {
namespace {

using Field = EventLogIssues::Field;

constexpr const auto& kFieldNames = EventLogIssues::kFieldKeys;
constexpr std::size_t kFields = EventLogIssues::kFieldCount;

// The members come in the record's order, which the walk below expects.
constexpr bool in_record_order() {
  for (std::size_t i = 1; i < kFields; ++i) {
    if (field_index<GlGeneralIssueInfo>(kFieldNames[i - 1]) >= field_index<GlGeneralIssueInfo>(kFieldNames[i]))
      return false;
  }
  return true;
}
static_assert(in_record_order());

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
  notes_ = member(members, log_keys::issue::issue_notes);
  general_info_ = member(members, log_keys::issue::general_info);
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
  return general_info_ ? *general_info_ : issue_->at(log_keys::issue::general_info);
}

const Json& EventLogIssues::Issue::field(Field field) const {
  const Json* value = fields_[index_of(field)];
  return value ? *value : general_info().at(std::string(kFieldNames[index_of(field)]));
}

const Json& EventLogIssues::Issue::notes() const { return notes_ ? *notes_ : issue_->at(log_keys::issue::issue_notes); }

JsonShape EventLogIssues::issue_shape() {
  const std::array note_keys{kNoteTime, kNoteActivity, kNoteContent};
  return record_shape<GlIssue>({{log_keys::issue::general_info, record_shape<GlGeneralIssueInfo>(kFieldKeys)},
                                {log_keys::issue::issue_notes, record_shape<GlNote>(note_keys)}});
}

EventLogIssues::EventLogIssues(const Json& issues) {
  if (issues.is_array()) issues_.reserve(issues.size());
  for (const Json& issue : issues) issues_.emplace_back(issue);
}

const std::string& stored_text(const Json& value) {
  if (!value.is_string()) static_cast<void>(value.get<std::string>());  // throws the error a copy would
  return value.get_ref<const std::string&>();
}

}  // namespace quarvex
