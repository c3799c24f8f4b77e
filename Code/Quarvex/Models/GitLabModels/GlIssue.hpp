#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Quarvex/EventLog/EventLogKeys.hpp"
#include "Quarvex/Models/GitLabModels/GlGeneralIssueInfo.hpp"
#include "Quarvex/Models/GitLabModels/GlLabelEvent.hpp"
#include "Quarvex/Models/GitLabModels/GlNote.hpp"
#include "Quarvex/Utils/Json.hpp"
#include "Quarvex/Utils/Record.hpp"

namespace quarvex {

// One issue; its content parts are set once, right after construction. The resource state and
// milestone events are kept as GitLab sent them (null: the server has no such endpoint), and so
// are all its label events, additions and removals; they come after the older keys, so readers
// of those are unaffected. An issue may instead carry its finished JSON text: the miner keeps
// issues in that compact form, and re-mining takes unchanged ones from the stored event log as
// they are (those stored before a later key was added lack it).
class GlIssue {
 public:
  explicit GlIssue(std::int64_t issue_id) : issue_id_(issue_id) {}

  // How deep an issue stands in an event log (root, issue list, issue): its text's indentation.
  static constexpr unsigned kDepthInEventLog = 2;
  // An issue given by its JSON text as it stands in an event log's issue list.
  static GlIssue from_json_text(std::int64_t issue_id, std::string text) {
    GlIssue issue(issue_id);
    issue.json_text_ = std::move(text);
    return issue;
  }
  const std::string* json_text() const { return json_text_ ? &*json_text_ : nullptr; }
  std::int64_t issue_id() const { return issue_id_; }

  const std::optional<GlGeneralIssueInfo>& general_info() const { return general_info_; }
  void set_general_info(GlGeneralIssueInfo general_info) { general_info_ = std::move(general_info); }
  const std::optional<std::vector<GlNote>>& issue_notes() const { return issue_notes_; }
  void set_issue_notes(std::vector<GlNote> issue_notes) { issue_notes_ = std::move(issue_notes); }
  const std::optional<std::vector<GlLabelEvent>>& issue_label_events() const { return issue_label_events_; }
  void set_issue_label_events(std::vector<GlLabelEvent> issue_label_events) {
    issue_label_events_ = std::move(issue_label_events);
  }
  const Json& issue_state_events() const { return issue_state_events_; }
  void set_issue_state_events(Json events) { issue_state_events_ = std::move(events); }
  const Json& issue_milestone_events() const { return issue_milestone_events_; }
  void set_issue_milestone_events(Json events) { issue_milestone_events_ = std::move(events); }
  const Json& issue_label_changes() const { return issue_label_changes_; }
  void set_issue_label_changes(Json events) { issue_label_changes_ = std::move(events); }

  static constexpr auto fields() {
    return std::tuple{field(log_keys::issue::issue_id, &GlIssue::issue_id_),
                      field(log_keys::issue::general_info, &GlIssue::general_info_),
                      field(log_keys::issue::issue_notes, &GlIssue::issue_notes_),
                      field(log_keys::issue::issue_label_events, &GlIssue::issue_label_events_),
                      field(log_keys::issue::issue_state_events, &GlIssue::issue_state_events_),
                      field(log_keys::issue::issue_milestone_events, &GlIssue::issue_milestone_events_),
                      later_field(log_keys::issue::issue_label_changes, &GlIssue::issue_label_changes_)};
  }

 private:
  std::int64_t issue_id_;
  std::optional<GlGeneralIssueInfo> general_info_;
  std::optional<std::vector<GlNote>> issue_notes_;
  std::optional<std::vector<GlLabelEvent>> issue_label_events_;
  Json issue_state_events_;
  Json issue_milestone_events_;
  Json issue_label_changes_;
  std::optional<std::string> json_text_;  // not a field: the whole record's text when known
};

}  // namespace quarvex
