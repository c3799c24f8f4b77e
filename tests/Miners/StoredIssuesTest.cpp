#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "Quarvex/EventLog/csvCreator.hpp"
#include "Quarvex/Miners/StoredIssues.hpp"
#include "Quarvex/Utils/Json.hpp"
#include "support/XesEvents.hpp"

namespace quarvex {
namespace {

Json note(const std::string& content, const std::string& activity, const std::string& time) {
  return {{"_content", content}, {"_notes_id", 1},        {"_timestamp", time},
          {"_author", "Ann"},    {"_activity", activity}, {"_author_username", "ann"},
          {"_internal", false}};
}

Json record() {
  return {{"_issue_id", 4},
          {"_general_info",
           {{"_title", "Crash"},
            {"_creation_time", "2024-01-01 00:00:00.000"},
            {"_author", "Bo"},
            {"_labels", {"bug"}},
            {"_milestone_title", "v 1"}}},
          {"_issue_notes",
           {note("added ~12 label", "bug", "2024-01-02 00:00:00.000"),
            note("created merge request !7 to address this issue", "created merge request", "2024-01-03 00:00:00.000"),
            note("mentioned in merge request other/app!8", "mentioned in merge request", "2024-01-04 00:00:00.000"),
            note("changed milestone to %\"v 1\"", "changed milestone", "2024-01-05 00:00:00.000"),
            note("changed milestone to %2", "changed milestone", "2024-01-06 00:00:00.000"),
            note("commented: added ~12 by hand", "commented on", "2024-01-06 00:00:01.000"),
            note("closed", "closed", "2024-01-07 00:00:00.000")}},
          {"_issue_label_events",
           {{{"_label_name", "(deleted label)"},
             {"_label_id", nullptr},
             {"_author", "Ann"},
             {"_timestamp", "2024-01-02 00:00:00.000"},
             {"_action", "add"}}}},
          // told by the close note above, so no row of its own
          {"_issue_state_events",
           {{{"user", {{"name", "Ann"}}}, {"created_at", "2024-01-07T00:00:02.000Z"}, {"state", "closed"}}}},
          {"_issue_milestone_events",
           {{{"user", {{"name", "Ann"}}},
             {"created_at", "2024-01-08T00:00:00.000Z"},
             {"milestone", {{"id", 90}, {"iid", 9}, {"title", "group goal"}, {"state", "active"}}},
             {"action", "add"}}}}};
}

TEST(StoredIssues, TheOcelIssueHasTheCsvRowsWithTheObjectsEachNames) {
  const std::vector<OcelMilestone> milestones = {{21, 1, "v 1", "active", "2024-01-01T00:00:00Z"},
                                                 {22, 2, "v2", "active", "2024-01-01T00:00:00Z"}};
  const OcelIssue issue = ocel_issue(record(), milestones);
  EXPECT_EQ(issue.iid, 4);
  EXPECT_EQ(issue.title, "Crash");
  EXPECT_THAT(issue.labels, ::testing::ElementsAre("bug"));
  ASSERT_TRUE(issue.milestone);
  EXPECT_EQ(issue.milestone->id, 21);

  std::vector<ActivityRow> rows;
  for (const OcelIssueEvent& event : issue.events) rows.push_back(event.row);
  EXPECT_EQ(rows, CsvCreator::rows_of_lines(issue_entry(record()).csv_lines));

  struct Named {
    std::optional<std::string> label;
    std::optional<std::int64_t> milestone;
    std::optional<std::int64_t> merge_request;
    bool operator==(const Named&) const = default;
  };
  std::vector<Named> named;
  for (const OcelIssueEvent& event : issue.events) {
    named.push_back(
        {event.label, event.milestone ? std::optional(event.milestone->id) : std::nullopt, event.merge_request});
  }
  const std::vector<Named> expected = {
      {},               // created
      {"bug", {}, {}},  // the label note
      {{}, {}, 7},      // !7 of this project
      {},               // another project's !8 is none of ours
      {{}, 21, {}},     // by its quoted title
      {{}, 22, {}},     // by its iid, as old notes name it
      {},               // a comment holding "added ~" names no label
      {},               // closed
      {},               // the deleted label: nothing to link to
      {{}, 90, {}},     // a milestone event's own milestone
  };
  ASSERT_EQ(named.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_TRUE(named[i] == expected[i]) << "row " << i;
  EXPECT_EQ(issue.events.back().milestone->title, "group goal");
}

TEST(StoredIssues, TheOcelIssueOfAStoredTextIsThatOfItsRecord) {
  const std::vector<OcelMilestone> milestones;
  const IssueEntry entry = issue_entry(record());
  ASSERT_NE(entry.issue.json_text(), nullptr);
  const OcelIssue from_text = ocel_issue(entry.issue, milestones);
  const OcelIssue from_record = ocel_issue(record(), milestones);
  ASSERT_EQ(from_text.events.size(), from_record.events.size());
  for (std::size_t i = 0; i < from_text.events.size(); ++i) {
    EXPECT_EQ(from_text.events[i].row, from_record.events[i].row);
    EXPECT_EQ(from_text.events[i].label, from_record.events[i].label);
  }
}

}  // namespace
}  // namespace quarvex
