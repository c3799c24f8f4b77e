#include "Quarvex/Analysers/FlowFigures.hpp"

#include <gtest/gtest.h>

namespace quarvex {
namespace {

using flow_figures::FlowPeriod;

constexpr std::int64_t kJan1 = 19'723;  // 2024-01-01, a Monday, in days since 1970

// 2024-01-01 plus `days` days and `hours` hours, UTC.
FlowInstant at(double days, double hours = 0) {
  return static_cast<FlowInstant>((kJan1 + days) * kMillisPerDay + hours * 3'600'000);
}

FlowIssue issue(std::int64_t iid, FlowInstant created) {
  FlowIssue made;
  made.iid = iid;
  made.title = "Issue " + std::to_string(iid);
  made.web_url = "https://gitlab.example/g/p/-/issues/" + std::to_string(iid);
  made.created = created;
  made.milestone_events_known = true;
  return made;
}

const std::vector<std::string> kStages{"workflow::doing", "workflow::review"};

// Five issues whose figures are worked out by hand: a plain pass through both stages, a reopened
// issue that loses and regains "review", one that skips every stage, one that skips "doing" and is
// still open, and a new one. Milestone "Sprint 1" (1 to 7 January) gains and loses issues.
FlowLog hand_worked_log() {
  FlowLog log;
  FlowIssue one = issue(1, at(0, 9));
  one.label_changes = {{at(1, 9), "workflow::doing", true},
                       {at(3, 9), "workflow::review", true},
                       {at(3, 9), "workflow::doing", false},
                       {at(3, 10), "bug", true}};
  one.state_changes = {{at(5, 9), true}};
  one.milestone_changes = {{at(0, 9), 7, "Sprint 1", true}};

  FlowIssue two = issue(2, at(0, 12));
  two.label_changes = {{at(2, 12), "workflow::doing", true},
                       {at(7, 12), "workflow::review", true},
                       {at(8, 12), "workflow::review", false},
                       {at(9, 12), "workflow::review", true}};
  two.state_changes = {{at(4, 12), true}, {at(6, 12), false}, {at(10, 12), true}};
  two.milestone_changes = {{at(1), 7, "Sprint 1", true}, {at(3), 7, "Sprint 1", false}};

  FlowIssue three = issue(3, at(1));
  three.state_changes = {{at(2), true}};
  three.milestone_events_known = false;  // an older server: the milestone it names now
  three.milestone_title = "Sprint 1";

  FlowIssue four = issue(4, at(2));
  four.label_changes = {{at(4), "workflow::review", true}};
  four.milestone_changes = {{at(5), 7, "Sprint 1", true}};

  log.issues = {one, two, three, four, issue(5, at(11))};
  log.milestones = {{7, "Sprint 1", kJan1, kJan1 + 6}};
  log.as_of = at(12);
  return log;
}

Json stage_counts(const Json& figures, const std::string& stage) {
  for (const Json& series : figures["cumulative_flow"]) {
    if (series["stage"] == stage) return series["counts"];
  }
  return nullptr;
}

TEST(FlowFigures, WholeHistoryGivesTheHandWorkedFigures) {
  const Json f = flow_figures::period_figures(hand_worked_log(), kStages, std::nullopt);

  EXPECT_EQ(f["days"].size(), 13u);
  EXPECT_EQ(f["days"].front(), "2024-01-01");
  EXPECT_EQ(f["days"].back(), "2024-01-13");
  EXPECT_EQ(stage_counts(f, "Open"), Json::parse("[2,2,1,1,0,0,0,0,0,0,0,1,1]"));
  EXPECT_EQ(stage_counts(f, "workflow::doing"), Json::parse("[0,1,2,1,0,0,1,0,1,0,0,0,0]"));
  EXPECT_EQ(stage_counts(f, "workflow::review"), Json::parse("[0,0,0,1,2,1,1,2,1,2,1,1,1]"));
  EXPECT_EQ(stage_counts(f, "Closed"), Json::parse("[0,0,1,1,2,3,2,2,2,2,3,3,3]"));

  const Json& cycle = f["cycle_times"];
  EXPECT_EQ(cycle["cycle"], Json::parse(R"({"n":3,"mean":3.67,"median":4.0,"p50":4.0,"p85":6.0,"p95":6.0})"));
  EXPECT_EQ(cycle["lead"], Json::parse(R"({"n":3,"mean":4.67,"median":5.0,"p50":5.0,"p85":8.0,"p95":8.0})"));
  EXPECT_EQ(cycle["reopened_issues"], 1);
  EXPECT_EQ(cycle["closed_without_stage"], 1);
  ASSERT_EQ(cycle["points"].size(), 3u);
  EXPECT_EQ(cycle["points"][1], Json::parse(R"({"iid":2,"title":"Issue 2",
      "web_url":"https://gitlab.example/g/p/-/issues/2","closed":"2024-01-11T12:00:00.000Z",
      "cycle_days":6.0,"lead_days":8.0,"reopened":true})"));

  EXPECT_EQ(f["throughput"], Json::parse(R"({"weeks":["2024-01-01","2024-01-08"],"closed":[2,1],
      "running_median":[2.0,1.5]})"));

  EXPECT_EQ(f["ageing"]["p85_cycle_days"], 6.0);
  EXPECT_EQ(f["ageing"]["issues"].size(), 2u);
  EXPECT_EQ(f["ageing"]["issues"][0]["iid"], 4);
  EXPECT_EQ(f["ageing"]["issues"][0]["stage"], "workflow::review");
  EXPECT_EQ(f["ageing"]["issues"][0]["age_days"], 10.0);
  EXPECT_EQ(f["ageing"]["issues"][1]["stage"], "Open");
  EXPECT_EQ(f["ageing"]["issues"][1]["age_days"], 1.0);

  EXPECT_EQ(f["time_in_stage"], Json::parse(R"([
      {"stage":"Open","issues":5,"median_days":1.0,"p85_days":2.0,"mean_days":1.4},
      {"stage":"workflow::doing","issues":2,"median_days":3.0,"p85_days":4.0,"mean_days":3.0},
      {"stage":"workflow::review","issues":3,"median_days":2.0,"p85_days":8.0,"mean_days":4.0}])"));

  ASSERT_EQ(f["burn_up"].size(), 1u);
  const Json& burn = f["burn_up"][0];
  EXPECT_EQ(burn["milestone"], "Sprint 1");
  EXPECT_EQ(burn["days"].size(), 7u);
  EXPECT_EQ(burn["scope"], Json::parse("[1,3,3,2,2,3,3]"));
  EXPECT_EQ(burn["done"], Json::parse("[0,0,1,1,1,2,2]"));
  EXPECT_EQ(burn["first_day_scope"], 1);
  EXPECT_EQ(burn["to"], "2024-01-07");
}

TEST(FlowFigures, ATimeBoxSeesTheLogAsOfItsLastDay) {
  // 8 to 10 January: issue 2 closes only on the 11th, so here it is still open, in review.
  const Json f = flow_figures::period_figures(hand_worked_log(), kStages, FlowPeriod{kJan1 + 7, kJan1 + 9});

  EXPECT_EQ(f["days"], Json::parse(R"(["2024-01-08","2024-01-09","2024-01-10"])"));
  EXPECT_EQ(stage_counts(f, "workflow::doing"), Json::parse("[0,1,0]"));
  EXPECT_EQ(stage_counts(f, "workflow::review"), Json::parse("[2,1,2]"));
  EXPECT_EQ(stage_counts(f, "Closed"), Json::parse("[2,2,2]"));
  EXPECT_EQ(f["cycle_times"]["cycle"]["n"], 0);
  EXPECT_TRUE(f["cycle_times"]["cycle"]["median"].is_null());
  EXPECT_EQ(f["throughput"]["closed"], Json::parse("[0]"));
  EXPECT_EQ(f["ageing"]["p85_cycle_days"], 4.0);
  ASSERT_EQ(f["ageing"]["issues"].size(), 2u);
  EXPECT_EQ(f["ageing"]["issues"][0]["iid"], 2);
  EXPECT_EQ(f["ageing"]["issues"][0]["stage"], "workflow::review");
  EXPECT_EQ(f["ageing"]["issues"][0]["age_days"], 9.5);
  EXPECT_EQ(f["time_in_stage"], Json::parse(R"([
      {"stage":"Open","issues":0,"median_days":null,"p85_days":null,"mean_days":null},
      {"stage":"workflow::doing","issues":1,"median_days":1.5,"p85_days":1.5,"mean_days":1.5},
      {"stage":"workflow::review","issues":2,"median_days":2.25,"p85_days":3.0,"mean_days":2.25}])"));
  EXPECT_TRUE(f["burn_up"].empty());  // the sprint ended on the 7th
}

TEST(FlowFigures, WithoutStagesOnlyOpenAndClosedCount) {
  const Json f = flow_figures::period_figures(hand_worked_log(), {}, std::nullopt);
  EXPECT_EQ(f["cumulative_flow"].size(), 2u);
  // Cycle time is lead time; no issue counts as closed without a stage.
  EXPECT_EQ(f["cycle_times"]["cycle"], f["cycle_times"]["lead"]);
  EXPECT_EQ(f["cycle_times"]["closed_without_stage"], 0);
  EXPECT_EQ(stage_counts(f, "Open"), Json::parse("[2,3,3,3,2,1,2,2,2,2,1,2,2]"));
}

TEST(FlowFigures, NearestRankPercentiles) {
  struct Case {
    std::vector<double> values;
    int percent;
    std::optional<double> expected;
  };
  const Case cases[] = {
      {{}, 50, std::nullopt},         {{7}, 95, 7},
      {{1, 2, 3, 4}, 50, 2},          {{1, 2, 3, 4}, 85, 4},
      {{5, 1, 3, 2, 4}, 85, 5},       {{5, 1, 3, 2, 4}, 50, 3},
      {std::vector<double>(20, 1), 95, 1},
  };
  for (const Case& c : cases) EXPECT_EQ(flow_figures::nearest_rank(c.values, c.percent), c.expected);
  std::vector<double> hundred;
  for (int i = 1; i <= 100; ++i) hundred.push_back(i);
  EXPECT_EQ(flow_figures::nearest_rank(hundred, 85), 85);
  EXPECT_EQ(flow_figures::nearest_rank(hundred, 95), 95);
}

TEST(FlowFigures, AFamilysStagesComeInTheOrderIssuesReachThem) {
  FlowLog log = hand_worked_log();
  log.issues[4].label_changes = {{at(11, 1), "workflow::todo", true}, {at(11, 2), "status::x", true}};
  FlowWorkflow family;
  family.family = "workflow";
  EXPECT_EQ(flow_figures::stage_labels(log, family),
            (std::vector<std::string>{"workflow::todo", "workflow::doing", "workflow::review"}));
  EXPECT_EQ(flow_figures::scoped_label_families(log), (std::vector<std::string>{"status", "workflow"}));
  FlowWorkflow listed;
  listed.labels = {"b", "a"};
  EXPECT_EQ(flow_figures::stage_labels(log, listed), listed.labels);
  EXPECT_TRUE(flow_figures::stage_labels(log, FlowWorkflow{}).empty());
}

}  // namespace
}  // namespace quarvex
