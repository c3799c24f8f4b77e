#include "Quarvex/Analysers/CourseFigures.hpp"

#include <gtest/gtest.h>

namespace quarvex {
namespace {

using course_figures::BoxKind;
using course_figures::CourseBoxes;

FlowInstant at(const std::string& stored_time) { return flow_history::instant_of_stored_time(stored_time); }
std::int64_t day(const std::string& date) { return flow_history::day_of_written_date(date); }

CourseIssue closed_issue(std::int64_t iid, const std::string& closed, std::vector<std::string> assignees,
                         std::optional<std::string> milestone, std::int64_t estimate) {
  CourseIssue issue;
  issue.iid = iid;
  issue.title = "issue " + std::to_string(iid);
  issue.web_url = "http://x/-/issues/" + std::to_string(iid);
  issue.created = at("2024-03-04 09:00:00.000");
  issue.closed = at(closed);
  issue.closed_by = assignees.empty() ? "Cy" : assignees[0];
  issue.assignees = std::move(assignees);
  issue.milestone_title = std::move(milestone);
  issue.estimate_seconds = estimate;
  issue.activity = {issue.created, *issue.closed};
  return issue;
}

CourseCommit commit(const std::string& id, const std::string& author, const std::string& when) {
  return {id, "commit " + id, "http://x/-/commit/" + id, author, "", at(when), std::nullopt};
}

FlowMilestone sprint(const std::string& title, const std::string& first, const std::optional<std::string>& due) {
  return {std::nullopt, title, day(first), due ? std::optional(day(*due)) : std::nullopt};
}

// alpha: uneven (Ann 3 commits, Bob 1, Cy none; the tutor's commit left out), four issues with
// every slip; beta: nothing done, its sprint without a due date; gamma: even, no "Sprint 1".
std::vector<CourseTeam> three_teams() {
  CourseTeam alpha;
  alpha.project_id = 1;
  alpha.name = "alpha";
  alpha.members = {"Ann", "Bob", "Cy", "Tutor"};
  alpha.milestones = {sprint("Sprint 1", "2024-03-04", "2024-03-10")};
  alpha.commits = {commit("a1", "Ann", "2024-03-05 10:00:00.000"), commit("b1", "Bob", "2024-03-06 10:00:00.000"),
                   commit("a2", "Ann", "2024-03-10 08:00:00.000"), commit("a3", "Ann", "2024-03-10 22:00:00.000"),
                   commit("t1", "Tutor", "2024-03-10 23:00:00.000")};
  alpha.issues = {closed_issue(1, "2024-03-08 12:00:00.000", {"Ann"}, "Sprint 1", 3600),
                  closed_issue(2, "2024-03-11 10:00:00.000", {"Bob"}, "Sprint 1", 0),
                  closed_issue(3, "2024-03-09 12:00:00.000", {}, std::nullopt, 0)};
  CourseIssue idle;
  idle.iid = 4;
  idle.title = "idle";
  idle.created = at("2024-03-01 09:00:00.000");
  idle.author = "Bob";
  idle.comments = {{at("2024-03-02 09:00:00.000"), "Bob"}, {at("2024-03-02 10:00:00.000"), "Tutor"}};
  idle.activity = {idle.created, at("2024-03-02 09:00:00.000"), at("2024-03-02 10:00:00.000")};
  alpha.issues.push_back(idle);
  alpha.merge_requests_merged = 2;
  alpha.as_of = at("2024-03-20 12:00:00.000");

  CourseTeam beta;
  beta.project_id = 2;
  beta.name = "beta";
  beta.members = {"Dee", "Eve"};
  beta.milestones = {sprint("Sprint 1", "2024-03-04", std::nullopt)};
  beta.as_of = at("2024-03-20 12:00:00.000");

  CourseTeam gamma;
  gamma.project_id = 3;
  gamma.name = "gamma";
  gamma.members = {"Fay", "Gus"};
  gamma.commits = {commit("f1", "Fay", "2024-03-05 10:00:00.000"), commit("g1", "Gus", "2024-03-05 11:00:00.000"),
                   commit("f2", "Fay", "2024-03-06 10:00:00.000"), commit("g2", "Gus", "2024-03-06 11:00:00.000")};
  gamma.milestones = {sprint("Sprint 2", "2024-03-11", "2024-03-17")};
  gamma.as_of = at("2024-03-20 12:00:00.000");
  return {alpha, beta, gamma};
}

CourseSettings without_tutor() {
  CourseSettings settings = CourseSettings::defaults();
  settings.ignored_people = {"Tutor"};
  return settings;
}

std::vector<std::string> hit_ids(const Json& check, const char* key) {
  std::vector<std::string> ids;
  for (const Json& hit : check["hits"]) ids.push_back(hit[key].is_string() ? hit[key].get<std::string>() : hit[key].dump());
  return ids;
}

TEST(CourseFigures, GiniWorkedByHand) {
  struct Case {
    std::vector<std::int64_t> counts;
    double gini;
  };
  // Σ_i Σ_j |x_i − x_j| / (2 n² mean): {3,1,0}: 12 / (2·9·4/3) = 0.5; {0,0,0,8}: 48 / (2·16·2);
  // {1..5}: 40 / (2·25·3).
  for (const Case& c : std::vector<Case>{{{}, 0.0},
                                         {{0, 0}, 0.0},
                                         {{5}, 0.0},
                                         {{1, 1}, 0.0},
                                         {{3, 1, 0}, 0.5},
                                         {{0, 8, 0, 0}, 0.75},
                                         {{5, 1, 4, 2, 3}, 40.0 / 150.0}}) {
    EXPECT_NEAR(course_figures::gini(c.counts), c.gini, 1e-12) << Json(c.counts).dump();
  }
}

TEST(CourseFigures, BalanceCountsMembersWithNothingAndTies) {
  const Json uneven = course_figures::balance({"Ann", "Bob", "Cy"}, {{"Ann", 3}, {"Bob", 1}});
  EXPECT_EQ(uneven["gini"], 0.5);
  EXPECT_EQ(uneven["top_share"], 0.75);
  EXPECT_EQ(uneven["top"], Json::array({"Ann"}));
  EXPECT_EQ(uneven["without"], Json::array({"Cy"}));
  EXPECT_EQ(uneven["counts"], Json::parse(R"({"Ann":3,"Bob":1,"Cy":0})"));
  // Someone counted who is no member counts too.
  const Json tie = course_figures::balance({"Fay"}, {{"Gus", 2}, {"Fay", 2}});
  EXPECT_EQ(tie["gini"], 0.0);
  EXPECT_EQ(tie["top"], Json::array({"Fay", "Gus"}));
  EXPECT_EQ(tie["top_share"], 0.5);
  const Json none = course_figures::balance({"Dee", "Eve"}, {});
  EXPECT_TRUE(none["gini"].is_null());
  EXPECT_TRUE(none["top_share"].is_null());
  EXPECT_EQ(none["without"], Json::array({"Dee", "Eve"}));
}

TEST(CourseFigures, WholeHistoryOfThreeTeams) {
  const Json table = course_figures::course_table(three_teams(), {}, without_tutor());
  EXPECT_EQ(table["times"], "whole");
  ASSERT_EQ(table["rows"].size(), 3u);
  const Json& alpha = table["rows"][0];
  const Json& figures = alpha["figures"];
  EXPECT_EQ(figures["commits"]["value"], 4);  // the tutor's left out
  EXPECT_EQ(figures["issues_opened"]["value"], 4);
  EXPECT_EQ(figures["issues_closed"]["value"], 3);
  // Of the two closed issues whose milestone has a due date, #1 was in time, #2 a day late.
  EXPECT_EQ(figures["closed_on_time"]["value"], 0.5);
  EXPECT_EQ(figures["closed_on_time"]["of"], 2);
  EXPECT_EQ(figures["comments"]["value"], 1);
  EXPECT_EQ(figures["comments"]["items"][0]["iid"], 4);
  EXPECT_EQ(figures["merge_requests_merged"]["value"], 2);
  EXPECT_EQ(figures["members_active"]["people"], Json::parse(R"(["Ann","Bob","Cy"])"));
  EXPECT_EQ(figures["commits"]["items"][0]["web_url"], "http://x/-/commit/a1");

  const Json& balance = alpha["balance"];
  EXPECT_EQ(balance["commits"]["gini"], 0.5);
  EXPECT_EQ(balance["commits"]["top_share"], 0.75);
  EXPECT_EQ(balance["commits"]["without"], Json::array({"Cy"}));
  // #3 has no assignee: credited to Cy, who closed it.
  EXPECT_EQ(balance["issues_closed"]["counts"], Json::parse(R"({"Ann":1,"Bob":1,"Cy":1})"));
  EXPECT_EQ(balance["issues_closed"]["gini"], 0.0);
  EXPECT_EQ(balance["assignments"]["counts"], Json::parse(R"({"Ann":1,"Bob":1,"Cy":0})"));
  EXPECT_TRUE(balance["insertions"]["gini"].is_null());
  EXPECT_EQ(balance["insertions"]["reason"], "the event log keeps no commit stats");

  const Json& checks = alpha["checks"];
  EXPECT_EQ(hit_ids(checks["closed_without_assignee"], "iid"), std::vector<std::string>{"3"});
  EXPECT_EQ(hit_ids(checks["closed_without_milestone"], "iid"), std::vector<std::string>{"3"});
  EXPECT_EQ(hit_ids(checks["closed_without_estimate"], "iid"), (std::vector<std::string>{"2", "3"}));
  EXPECT_EQ(hit_ids(checks["closed_after_due"], "iid"), std::vector<std::string>{"2"});
  EXPECT_EQ(checks["closed_after_due"]["hits"][0]["web_url"], "http://x/-/issues/2");
  EXPECT_EQ(checks["milestone_without_due_date"]["count"], 0);
  // Sprint 1's last 24 hours hold 2 of its 4 counted commits: 50 %, not more than 50 %.
  EXPECT_EQ(checks["last_day_commits"]["count"], 0);
  EXPECT_EQ(checks["merged_without_comment"]["status"], "not mined");
  EXPECT_TRUE(checks["merged_without_comment"]["count"].is_null());
  // #4: last touched on 2 March, 18 days before the log's as-of time.
  EXPECT_EQ(hit_ids(checks["open_without_activity"], "iid"), std::vector<std::string>{"4"});
  EXPECT_EQ(checks["open_without_activity"]["hits"][0]["detail"], "open, no activity for 18 days");

  const Json& beta = table["rows"][1];
  EXPECT_EQ(beta["figures"]["members_active"]["value"], 0);
  EXPECT_TRUE(beta["figures"]["closed_on_time"]["value"].is_null());
  EXPECT_TRUE(beta["balance"]["commits"]["gini"].is_null());
  EXPECT_EQ(beta["balance"]["commits"]["without"], Json::parse(R"(["Dee","Eve"])"));
  EXPECT_EQ(beta["checks"]["milestone_without_due_date"]["hits"][0]["title"], "Sprint 1");

  const Json& gamma = table["rows"][2];
  EXPECT_EQ(gamma["balance"]["commits"]["gini"], 0.0);
  EXPECT_EQ(gamma["balance"]["commits"]["top_share"], 0.5);
}

TEST(CourseFigures, MilestoneBoxesByTitleAcrossTeams) {
  CourseSettings settings = without_tutor();
  settings.checks[practice_check::kLastDayCommits].threshold = 40;
  const Json table = course_figures::course_table(three_teams(), {BoxKind::Milestones, {}}, settings);
  EXPECT_EQ(table["times"], "milestones");
  ASSERT_EQ(table["boxes"].size(), 2u);
  EXPECT_EQ(table["boxes"][0]["name"], "Sprint 1");
  EXPECT_EQ(table["boxes"][1]["name"], "Sprint 2");
  ASSERT_EQ(table["rows"].size(), 6u);  // team by team, box by box

  const Json& alpha = table["rows"][0];
  EXPECT_EQ(alpha["from"], "2024-03-04");
  EXPECT_EQ(alpha["to"], "2024-03-10");
  EXPECT_EQ(alpha["figures"]["issues_closed"]["value"], 2);  // #2 closed the day after
  EXPECT_TRUE(alpha["figures"]["merge_requests_merged"]["value"].is_null());
  EXPECT_FALSE(alpha["figures"]["merge_requests_merged"]["reason"].is_null());
  // 2 of 4 commits in the last 24 hours: more than 40 %.
  EXPECT_EQ(hit_ids(alpha["checks"]["last_day_commits"], "id"), (std::vector<std::string>{"a2", "a3"}));
  EXPECT_EQ(alpha["checks"]["last_day_commits"]["hits"][0]["detail"],
            "2 of 4 commits of Sprint 1 in its last 24 hours");
  // As of the sprint's end, #4 had been idle for 8 days.
  EXPECT_EQ(alpha["checks"]["open_without_activity"]["count"], 0);
  EXPECT_TRUE(table["rows"][1]["missing"]);  // alpha has no Sprint 2

  // beta's undated sprint runs to its as-of day.
  EXPECT_EQ(table["rows"][2]["to"], "2024-03-20");
  EXPECT_EQ(table["rows"][2]["checks"]["milestone_without_due_date"]["count"], 1);

  EXPECT_TRUE(table["rows"][4]["missing"]);
  EXPECT_TRUE(table["rows"][4]["figures"].is_null());
  EXPECT_EQ(table["rows"][5]["figures"]["commits"]["value"], 0);
}

TEST(CourseFigures, DateBoxesAndChecksSwitchedOff) {
  CourseSettings settings = without_tutor();
  settings.checks[practice_check::kClosedWithoutEstimate].on = false;
  settings.checks[practice_check::kOpenWithoutActivity].threshold = 5;
  const CourseBoxes boxes{BoxKind::Dates, {{day("2024-03-09"), day("2024-03-10")}}};
  const Json table = course_figures::course_table(three_teams(), boxes, settings);
  EXPECT_EQ(table["boxes"][0]["name"], "2024-03-09 – 2024-03-10");
  const Json& alpha = table["rows"][0];
  EXPECT_EQ(alpha["figures"]["issues_closed"]["items"][0]["iid"], 3);
  EXPECT_EQ(alpha["figures"]["issues_opened"]["value"], 0);
  EXPECT_EQ(alpha["figures"]["commits"]["value"], 2);
  EXPECT_EQ(alpha["figures"]["members_active"]["people"], Json::parse(R"(["Ann","Cy"])"));
  // #1 was closed before the box: only #2, #3 and #4 were open in it.
  EXPECT_EQ(alpha["balance"]["assignments"]["counts"], Json::parse(R"({"Ann":0,"Bob":1,"Cy":0})"));
  EXPECT_EQ(alpha["checks"]["closed_without_estimate"], Json::parse(R"({"on":false,"count":null,"hits":[]})"));
  // Both commits of the box fall in its last 24 hours.
  EXPECT_EQ(alpha["checks"]["last_day_commits"]["count"], 2);
  // As of 10 March's end, #4 had been idle for 8 days, and #2 (closed only on the 11th) for 6:
  // both more than 5.
  EXPECT_EQ(hit_ids(alpha["checks"]["open_without_activity"], "iid"), (std::vector<std::string>{"2", "4"}));
  EXPECT_EQ(table["settings"]["checks"]["open_without_activity"]["days"], 5);
}

TEST(CourseFigures, OnePersonUnderSeveralNamesAndInsertionsFromStats) {
  std::vector<CourseTeam> teams = three_teams();
  CourseTeam& gamma = teams[2];
  gamma.commits[2].author_name = "fay@home";  // the same person, committing from another machine
  for (CourseCommit& c : gamma.commits) c.insertions = c.author_name == "Gus" ? 10 : 30;
  const auto person_of = [](const std::string& name, const std::string&) {
    return name == "fay@home" ? std::string("Fay") : name;
  };
  const Json table = course_figures::course_table({gamma}, {}, CourseSettings::defaults(), person_of);
  const Json& balance = table["rows"][0]["balance"];
  EXPECT_EQ(balance["commits"]["counts"], Json::parse(R"({"Fay":2,"Gus":2})"));
  // 60 against 20: |60 − 20| · 2 / (2 · 4 · 40) = 0.25.
  EXPECT_EQ(balance["insertions"]["counts"], Json::parse(R"({"Fay":60,"Gus":20})"));
  EXPECT_EQ(balance["insertions"]["gini"], 0.25);
  EXPECT_EQ(balance["insertions"]["top_share"], 0.75);
}

}  // namespace
}  // namespace quarvex
