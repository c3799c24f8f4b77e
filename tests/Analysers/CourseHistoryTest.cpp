#include "Quarvex/Analysers/CourseHistory.hpp"

#include <gtest/gtest.h>

#include "Analysers/AnalysisFixtures.hpp"
#include "Quarvex/Utils/JsonReader.hpp"

namespace quarvex {
namespace {
using namespace test_support;

Json web_url_of(const Json& info) { return "issue-" + std::to_string(info["_iid"].get<int>()); }

Json person_note(const std::string& activity, const std::string& author, const std::string& at) {
  Json stored = note(activity, at);
  stored["_author"] = author;
  return stored;
}

TEST(CourseHistory, WhatTheCourseFiguresReadOfALog) {
  // Issue 1: today's keys. Issue 2: an older log with the first assignee only. Issue 3: nobody.
  Json one = issue({{"_iid", 1},
                    {"_closing_time", "2024-03-08 12:00:00.000"},
                    {"_closed_by", {{"id", 2}, {"name", "Bob B"}, {"username", "bob"}}},
                    {"_assignees", Json::array({assignee("Ann A"), assignee("Bob B")})},
                    {"_assigne", assignee("Ann A")},
                    {"_milestone_title", "Sprint 1"},
                    {"_update_time", "2024-03-09 00:00:00.000"},
                    {"_time_stats", {{"time_estimate", 7200}, {"total_time_spent", 0}}}},
                   {person_note("commented on", "Cy C", "2024-03-05 10:00:00.000"),
                    person_note("assigned to", "Ann A", "2024-03-02 10:00:00.000")});
  Json two = issue({{"_iid", 2}, {"_assigne", assignee("Cy C")}, {"_time_stats", nullptr}});
  Json three = issue({{"_iid", 3}});
  Json log = event_log(Json::array({one, two, three}), Json::array(),
                       Json::array({milestone("active", "2024-03-04", "2024-03-10", 1)}));
  log["_project_commits"] = Json::array(
      {{{"id", "b2"}, {"title", "later"}, {"author_name", "Ann A"}, {"author_email", "ann@x"},
        {"committed_date", "2024-03-06T10:00:00.000+01:00"}, {"web_url", "http://x/-/commit/b2"},
        {"stats", {{"additions", 12}, {"deletions", 1}}}},
       {{"id", "a1"}, {"title", "first"}, {"author_name", "Bob B"}, {"committed_date", "2024-03-05T10:00:00.000Z"}}});
  log["_analysis_date"] = "20/03/2024 12:00";

  // Read through its shape, as the analyser reads the file.
  const Json shaped = JsonReader::parse(log.dump(), course_history::event_log_shape());
  const CourseTeam team = course_history::gather(shaped, 7, "alpha", web_url_of);
  EXPECT_EQ(team.project_id, 7);
  EXPECT_EQ(team.members, std::vector<std::string>{"Ann"});
  ASSERT_EQ(team.issues.size(), 3u);
  const CourseIssue& first = team.issues[0];
  EXPECT_EQ(first.web_url, "issue-1");
  EXPECT_EQ(first.assignees, (std::vector<std::string>{"Ann A", "Bob B"}));
  EXPECT_EQ(first.closed_by, "Bob B");
  EXPECT_EQ(first.milestone_title, "Sprint 1");
  EXPECT_EQ(first.estimate_seconds, 7200);
  EXPECT_EQ(flow_history::instant_text(*first.closed), "2024-03-08T12:00:00.000Z");
  ASSERT_EQ(first.comments.size(), 1u);  // the assignment is the system's note
  EXPECT_EQ(first.comments[0].author, "Cy C");
  EXPECT_EQ(flow_history::instant_text(first.activity.back()), "2024-03-09T00:00:00.000Z");
  EXPECT_EQ(team.issues[1].assignees, std::vector<std::string>{"Cy C"});
  EXPECT_EQ(team.issues[1].estimate_seconds, 0);
  EXPECT_TRUE(team.issues[2].assignees.empty());  // "No assigne"
  EXPECT_FALSE(team.issues[2].closed);

  ASSERT_EQ(team.commits.size(), 2u);  // in time order
  EXPECT_EQ(team.commits[0].id, "a1");
  EXPECT_FALSE(team.commits[0].insertions);
  EXPECT_EQ(team.commits[1].insertions, 12);
  EXPECT_EQ(team.commits[1].author_email, "ann@x");
  EXPECT_EQ(flow_history::instant_text(team.commits[1].at), "2024-03-06T09:00:00.000Z");
  ASSERT_EQ(team.milestones.size(), 1u);
  EXPECT_EQ(flow_history::date_text(*team.milestones[0].due_day), "2024-03-10");
  EXPECT_EQ(team.merge_requests_merged, 2);
  EXPECT_EQ(flow_history::instant_text(team.as_of), "2024-03-20T12:00:00.000Z");
}

}  // namespace
}  // namespace quarvex
