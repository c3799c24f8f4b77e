#include "Quarvex/Analysers/FlowTidyRows.hpp"

#include <gtest/gtest.h>

#include <map>

namespace quarvex {
namespace {

const Json kFlow = Json::parse(R"([{
  "project_id": 7, "project_name": "alpha", "stages": ["Open", "Closed"], "families": [],
  "periods": [{
    "from": "2024-01-01", "to": "2024-01-10", "as_of": "2024-01-10T23:59:59.999Z",
    "days": ["2024-01-01", "2024-01-02"],
    "cumulative_flow": [{"stage": "Open", "counts": [2, 1]}, {"stage": "Closed", "counts": [0, 1]}],
    "cycle_times": {"points": [{"iid": 4, "title": "t", "web_url": null, "closed": "2024-01-02T10:00:00.000Z",
                                "cycle_days": 1.5, "lead_days": 2.0, "reopened": false}],
                    "cycle": {"n": 1, "mean": 1.5, "median": 1.5, "p50": 1.5, "p85": 1.5, "p95": 1.5},
                    "lead": {"n": 0, "mean": null, "median": null, "p50": null, "p85": null, "p95": null},
                    "reopened_issues": 0, "closed_without_stage": 0},
    "throughput": {"weeks": ["2024-01-01"], "closed": [1], "running_median": [1.0]},
    "ageing": {"p85_cycle_days": 1.5, "issues": [{"iid": 5, "title": "u", "web_url": null, "stage": "Open",
                                                  "age_days": 9.0}]},
    "time_in_stage": [{"stage": "Open", "issues": 2, "median_days": 1.0, "p85_days": 2.0, "mean_days": 1.5}],
    "burn_up": [{"milestone": "Sprint 1", "milestone_id": 3, "from": "2024-01-01", "to": "2024-01-02",
                 "days": ["2024-01-01", "2024-01-02"], "scope": [1, 2], "done": [0, 1], "first_day_scope": 1}]
  }]}])");

TEST(FlowTidyRows, EveryChartsSeriesAndFigureIsARowWithItsPeriod) {
  const std::vector<tidy::Row> rows = tidy::flow_rows("group", kFlow);
  std::map<std::string, const tidy::Row*> by_figure_and_day;
  for (const tidy::Row& row : rows) by_figure_and_day[row.figure + "@" + row.period_from] = &row;
  auto value = [&](const std::string& key) {
    const auto found = by_figure_and_day.find(key);
    return found == by_figure_and_day.end() ? Json("missing") : found->second->value;
  };
  EXPECT_EQ(value("flow.cumulative_flow.Open@2024-01-02"), 1);
  EXPECT_EQ(value("flow.cycle_time.p85@2024-01-01"), 1.5);
  EXPECT_TRUE(value("flow.lead_time.median@2024-01-01").is_null());  // nothing measured: an empty cell
  EXPECT_EQ(value("flow.cycle_time.issue:4@2024-01-01"), 1.5);
  EXPECT_EQ(value("flow.ageing.age.issue:5@2024-01-01"), 9.0);
  EXPECT_EQ(value("flow.time_in_stage.Open.p85@2024-01-01"), 2.0);
  EXPECT_EQ(value("flow.burn_up.done:Sprint 1@2024-01-02"), 1);
  const tidy::Row& week = *by_figure_and_day.at("flow.throughput.closed@2024-01-01");
  EXPECT_EQ(week.period_to, "2024-01-07");  // the week, Monday to Sunday
  EXPECT_EQ(week.scope, "group");
  EXPECT_EQ(week.project_id, 7);
  EXPECT_EQ(week.project, "alpha");
  EXPECT_EQ(week.unit, "issues");
  EXPECT_EQ(by_figure_and_day.at("flow.cycle_time.mean@2024-01-01")->period_to, "2024-01-10");

  const std::string csv = tidy::csv(rows);
  EXPECT_NE(csv.find("group,7,alpha,2024-01-01,2024-01-10,flow.lead_time.median,,,days\r\n"), std::string::npos);
}

TEST(FlowTidyRows, TheWholeHistoryHasEmptyPeriodCells) {
  Json whole = kFlow;
  whole[0]["periods"][0]["from"] = nullptr;
  whole[0]["periods"][0]["to"] = nullptr;
  int found = 0;
  for (const tidy::Row& row : tidy::flow_rows("project", whole)) {
    if (row.figure == "flow.cycle_time.n") {
      ++found;
      EXPECT_EQ(row.period_from, "");
      EXPECT_EQ(row.period_to, "");
      EXPECT_EQ(row.value, 1);
    }
  }
  EXPECT_EQ(found, 1);
}

}  // namespace
}  // namespace quarvex
