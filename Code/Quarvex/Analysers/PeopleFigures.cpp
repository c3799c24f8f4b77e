#include "Quarvex/Analysers/PeopleFigures.hpp"

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "Quarvex/Analysers/IssueTimes.hpp"
#include "Quarvex/EventLog/EventLogKeys.hpp"
#include "Quarvex/Utils/Mentions.hpp"
#include "Quarvex/Utils/StatisticNumbers.hpp"
#include "Quarvex/Utils/UserIssueStatisitcHelper.hpp"

namespace quarvex::people_figures {

using IssueField = EventLogIssues::Field;

IssueParticipationStatictic issue_participation_analysis(const EventLogIssues& issues) {
  std::vector<NameValueEntry> entries;
  std::vector<std::int64_t> per_issue;
  for (const auto& issue : issues) {
    const Json& participants = issue.field(IssueField::participants);
    per_issue.push_back(static_cast<std::int64_t>(participants.size()));
    for (const auto& participant : participants) {
      const auto name = participant.get<std::string>();
      auto entry =
          std::find_if(entries.begin(), entries.end(), [&](const NameValueEntry& e) { return e.name() == name; });
      if (entry == entries.end()) {
        entries.emplace_back(name, 1);
      } else {
        entry->value() = entry->value().get<std::int64_t>() + 1;
      }
    }
  }
  std::stable_sort(entries.begin(), entries.end(),
                   [](const NameValueEntry& a, const NameValueEntry& b) { return a.name() < b.name(); });
  return IssueParticipationStatictic(entries, median_of_counts(per_issue), mean_of_counts(per_issue));
}

AssignmentStatisticsModel assignment_analysis(const EventLogIssues& issues) {
  std::int64_t still_assigned = 0;
  std::int64_t were_assigned = 0;
  std::int64_t were_unassigned = 0;
  for (const auto& issue : issues) {
    if (issue_times::has_assignee(issue)) {
      ++still_assigned;
      ++were_assigned;
      continue;
    }
    for (const auto& note : issue.notes()) {
      const std::string& activity = stored_text(note.at(EventLogIssues::kNoteActivity));
      if (activity == "assigned to") {
        ++were_assigned;
        break;
      }
      if (activity == "unassigned") {
        ++were_assigned;
        ++were_unassigned;
        break;
      }
    }
  }
  const auto total = static_cast<std::int64_t>(issues.size());
  return AssignmentStatisticsModel(still_assigned, were_assigned, were_unassigned, total - were_assigned);
}

IssueUserEventStatisticModel issue_user_event_analysis(const Json& events, const EventLogIssues& issues,
                                                       const Json& commits, ProjectMembersCollector& members) {
  UserIssueStatisitcHelper helper;
  std::set<std::string> known;
  auto make_known = [&](const std::string& name) {
    if (known.insert(name).second) helper.add_user(name);
  };

  for (const auto& event : events) {
    const Json& target = event.at(log_keys::user_event::target_type);
    const std::string target_type = target.is_string() ? target.get<std::string>() : std::string();
    const std::string& action = stored_text(event.at(log_keys::user_event::action_name));
    const bool on_note = target_type == "Note" || target_type == "DiscussionNote";
    if (target_type == "Issue" || (on_note && event.at(log_keys::user_event::noteable_type) == "Issue")) {
      const std::string& author = stored_text(event.at(log_keys::user_event::author));
      make_known(author);
      helper.increment_open_closed_comment_for_user(author, action);
    }
    if (!on_note && action == "pushed to") make_known(stored_text(event.at(log_keys::user_event::author)));
  }

  for (const auto& issue : issues) {
    const bool assigned = issue_times::has_assignee(issue);
    const Json& notes = issue.notes();
    bool first_assignment = true;
    for (std::size_t i = 0; i < notes.size(); ++i) {
      const Json& note = notes[i];
      const std::string& activity = stored_text(note.at(EventLogIssues::kNoteActivity));
      for (const auto& mention : find_mentions(stored_text(note.at(EventLogIssues::kNoteContent)))) {
        const auto member = members.find_username(mention.substr(1));
        if (member) make_known(*member);
        if (!assigned && !member) continue;
        // A mention of no member still moves the flag, but credits nobody.
        auto credit = [&](const char* what) {
          if (member) helper.increment_assignment_mentioned_for_user(*member, what);
        };
        if (activity == "unassigned") {
          if (first_assignment) {
            credit("was assigned");
            first_assignment = false;
          }
          credit("was unassigned");
        } else if (activity == "assigned to") {
          first_assignment = false;
          credit("was assigned");
        } else if (activity == "commented on") {
          credit("was mentioned");
        }
      }
      if (assigned && i + 1 == notes.size() && first_assignment) {
        helper.increment_assignment_mentioned_for_user(stored_text(issue.field(IssueField::assignee).at("name")),
                                                       "was assigned");
      }
    }
  }

  for (const auto& commit : commits) {
    const std::string& author = stored_text(commit.at("author_name"));
    make_known(author);
    helper.increment_pushed_commit_for_user(author, "committed");
  }

  auto statistics = helper.get_user_statistics();
  return IssueUserEventStatisticModel(statistics.statistic_open_closed_comment(), statistics.statistic_pushed_commit(),
                                      statistics.statistic_assignment_mentioned(), members.get_others_found());
}

}  // namespace quarvex::people_figures
