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

#include "Quarvex/Utils/Json.hpp"

namespace quarvex {

class EventLogIssues {
 public:
  // The members of "_general_info" the analyses read, in the order the miner writes them.
  enum class Field {
    description,
    creation_time,
    closing_time,
    notes_count,
    has_tasks,
    total_tasks,
    completed_tasks,
    participants,
    assignee,
    milestone_assigned,
  };
  static constexpr std::size_t kFieldCount = 10;
  // A note's members, read for every note: as views, a lookup compares a key's length first.
  static constexpr std::string_view kNoteActivity = "_activity";
  static constexpr std::string_view kNoteContent = "_content";
  static constexpr std::string_view kNoteTime = "_timestamp";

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
