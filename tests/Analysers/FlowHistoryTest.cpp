#include "Quarvex/Analysers/FlowHistory.hpp"

#include <gtest/gtest.h>

#include "Analysers/AnalysisFixtures.hpp"
#include "Quarvex/Utils/Errors.hpp"

namespace quarvex {
namespace {
using namespace test_support;

Json web_url_of(const Json& info) { return "issue-" + std::to_string(info["_iid"].get<int>()); }

Json label_change(const std::string& action, const Json& name, const std::string& at) {
  return {{"action", action},
          {"created_at", at},
          {"label", name.is_null() ? Json() : Json{{"id", 3}, {"name", name}}},
          {"user", nullptr}};
}

TEST(FlowHistory, EachSourceOfChangesAndItsFallback) {
  // Issue 1: today's keys. Issue 2: an older server (no resource events: closes come from the
  // notes, additions from the label events, the milestone from the issue). Issue 3: the stored
  // closing time alone.
  Json one = issue({{"_iid", 1}, {"_creation_time", "2024-01-01 09:00:00.000"}});
  one["_issue_state_events"] = Json::array({{{"state", "closed"}, {"created_at", "2024-01-03T10:00:00.000+01:00"}},
                                            {{"state", "reopened"}, {"created_at", "2024-01-02T00:00:00.000Z"}}});
  one["_issue_label_changes"] = Json::array({label_change("remove", "a", "2024-01-02T12:00:00.000Z"),
                                             label_change("add", nullptr, "2024-01-01T10:00:00.000Z"),
                                             label_change("add", "a", "2024-01-01T11:00:00.000Z")});
  one["_issue_milestone_events"] =
      Json::array({{{"action", "add"}, {"created_at", "2024-01-01T09:00:00.000Z"},
                    {"milestone", {{"id", 7}, {"iid", 1}, {"title", "Sprint 1"}}}}});
  Json two = issue({{"_iid", 2}, {"_closing_time", "2024-01-05 00:00:00.000"}, {"_milestone_title", "Sprint 2"}, {"_milestone_assigned", true}},
                   {note("closed", "2024-01-04 00:00:00.000"), note("reopened", "2024-01-04 12:00:00.000"),
                    note("commented", "2024-01-04 13:00:00.000")});
  two["_issue_state_events"] = Json::array();  // brought over from another tracker
  two["_issue_milestone_events"] = nullptr;
  two["_issue_label_events"] = Json::array(
      {{{"_label_name", "b"}, {"_label_id", 1}, {"_author", "Ann"}, {"_timestamp", "2024-01-02 00:00:00.000"},
        {"_action", "add"}}});
  Json three = issue({{"_iid", 3}, {"_closing_time", "2024-01-06 00:00:00.000"}});
  three["_issue_state_events"] = Json::array();  // migrated: no events, no notes
  const Json log = {{"_analysis_date", "10/01/2024 08:30"},
                    {"_issues", Json::array({one, two, three})},
                    {"_milestone_statistics",
                     Json::array({milestone("active", "2024-01-02", "2024-01-09", 1),
                                  milestone("active", nullptr, nullptr, 0)})}};

  const FlowLog flow = flow_history::gather(log, web_url_of);
  ASSERT_EQ(flow.issues.size(), 3u);
  const FlowIssue& first = flow.issues[0];
  EXPECT_EQ(first.web_url, "issue-1");
  EXPECT_EQ(first.created, flow_history::instant_of_stored_time("2024-01-01 09:00:00.000"));
  ASSERT_EQ(first.state_changes.size(), 2u);  // sorted by time, the zone taken into account
  EXPECT_FALSE(first.state_changes[0].closed);
  EXPECT_EQ(flow_history::instant_text(first.state_changes[1].at), "2024-01-03T09:00:00.000Z");
  ASSERT_EQ(first.label_changes.size(), 2u);  // the deleted label's event is left out
  EXPECT_TRUE(first.label_changes[0].added);
  EXPECT_FALSE(first.label_changes[1].added);
  EXPECT_TRUE(first.milestone_events_known);
  ASSERT_EQ(first.milestone_changes.size(), 1u);
  EXPECT_EQ(first.milestone_changes[0].milestone_id, 7);

  const FlowIssue& second = flow.issues[1];
  ASSERT_EQ(second.state_changes.size(), 3u);  // closed, reopened from the notes, then the last close
  EXPECT_TRUE(second.state_changes[0].closed);
  EXPECT_FALSE(second.state_changes[1].closed);
  EXPECT_EQ(flow_history::instant_text(second.state_changes[2].at), "2024-01-05T00:00:00.000Z");
  ASSERT_EQ(second.label_changes.size(), 1u);
  EXPECT_EQ(second.label_changes[0].label, "b");
  EXPECT_FALSE(second.milestone_events_known);
  EXPECT_EQ(second.milestone_title, "Sprint 2");

  ASSERT_EQ(flow.issues[2].state_changes.size(), 1u);
  EXPECT_TRUE(flow.issues[2].state_changes[0].closed);

  ASSERT_EQ(flow.milestones.size(), 2u);
  EXPECT_EQ(flow_history::date_text(flow.milestones[0].first_day), "2024-01-02");
  EXPECT_EQ(flow_history::date_text(*flow.milestones[0].due_day), "2024-01-09");
  EXPECT_EQ(flow_history::date_text(flow.milestones[1].first_day), "2023-12-01");  // created, without a start
  EXPECT_FALSE(flow.milestones[1].due_day);
  EXPECT_EQ(flow_history::instant_text(flow.as_of), "2024-01-10T08:30:00.000Z");
}

TEST(FlowHistory, UnusableTimesAreErrorsNamingTheText) {
  EXPECT_THROW(flow_history::instant_of_stored_time("yesterday"), TimeFormatError);
  EXPECT_THROW(flow_history::day_of_written_date("2024-13-01"), TimeFormatError);
  Json bad = issue({{"_creation_time", "soon"}});
  EXPECT_THROW(flow_history::gather({{"_issues", Json::array({bad})}}, web_url_of), TimeFormatError);
}

}  // namespace
}  // namespace quarvex
