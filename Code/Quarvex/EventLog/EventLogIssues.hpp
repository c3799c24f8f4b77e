#pragma once
// The issues of an event log as the analyses read them. Finding a member of an ordered JSON
// object means searching its keys, and every analysis reads the same few members of every issue,
// so each issue's members are found once, in one walk over them. A member that is missing, or an
// issue that is no object, fails only where an analysis reads it, with the plain lookup's message,
// so the analyses fail where and as they did when they looked the members up themselves.
#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "Quarvex/EventLog/EventLogKeys.hpp"
#include "Quarvex/Models/GitLabModels/GlGeneralIssueInfo.hpp"
#include "Quarvex/Models/GitLabModels/GlNote.hpp"
#include "Quarvex/Utils/Json.hpp"
#include "Quarvex/Utils/JsonReader.hpp"
#include "Quarvex/Utils/Record.hpp"

namespace quarvex {

class EventLogIssues {
 public:
  // The members of "_general_info" the analyses read, in the record's order.
  enum class Field {
    description,
    creation_time,
    update_time,
    closing_time,
    notes_count,
    has_tasks,
    total_tasks,
    completed_tasks,
    participants,
    assignee,
    milestone_assigned,
    count  // not a field: their number
  };
  static constexpr std::size_t kFieldCount = static_cast<std::size_t>(Field::count);
  // The keys of the fields, in the order of Field (one key more or less does not compile).
  static constexpr std::array<std::string_view, kFieldCount> kFieldKeys = [] {
    namespace key = log_keys::general_info;
    using G = GlGeneralIssueInfo;
    return std::array{
        record_key<G>(key::description),  record_key<G>(key::creation_time),     record_key<G>(key::update_time),
        record_key<G>(key::closing_time), record_key<G>(key::notes_count),       record_key<G>(key::has_tasks),
        record_key<G>(key::total_tasks),  record_key<G>(key::completed_tasks),   record_key<G>(key::participants),
        record_key<G>(key::assigne),      record_key<G>(key::milestone_assigned)};
  }();
  // A note's members, read for every note: as views, a lookup compares a key's length first.
  static constexpr std::string_view kNoteActivity = record_key<GlNote>(log_keys::note::activity);
  static constexpr std::string_view kNoteContent = record_key<GlNote>(log_keys::note::content);
  static constexpr std::string_view kNoteTime = record_key<GlNote>(log_keys::note::timestamp);

  // What the readers of these members keep of one stored issue.
  static JsonShape issue_shape();

  class Issue {
   public:
    explicit Issue(const Json& issue);
    const Json& field(Field field) const;
    const Json& notes() const;

   private:
    const Json& general_info() const;

    const Json* issue_;
    const Json* general_info_ = nullptr;
    const Json* notes_ = nullptr;
    std::array<const Json*, kFieldCount> fields_{};
  };

  // Implicit: an analysis takes a stored "_issues" list as it is. The list must outlive this.
  EventLogIssues(const Json& issues);  // NOLINT(google-explicit-constructor)

  std::size_t size() const { return issues_.size(); }
  bool empty() const { return issues_.empty(); }
  std::vector<Issue>::const_iterator begin() const { return issues_.begin(); }
  std::vector<Issue>::const_iterator end() const { return issues_.end(); }

 private:
  std::vector<Issue> issues_;
};

// A stored text, not copied; what is no text fails as `get<std::string>()` fails.
const std::string& stored_text(const Json& value);

}  // namespace quarvex
