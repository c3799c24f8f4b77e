#include "Quarvex/Analysers/FlowTidyRows.hpp"

#include <cstdint>

#include "Quarvex/Analysers/FlowHistory.hpp"

namespace quarvex::tidy {
namespace {

// Adds rows of one project and one period; `from` and `to` name the period unless a row is of
// one day or week of it.
class PeriodRows {
 public:
  PeriodRows(std::vector<Row>& rows, const std::string& scope, const Json& project, const Json& period)
      : rows_(rows), scope_(scope), project_(project), from_(text(period["from"])), to_(text(period["to"])) {}

  void add(const std::string& figure, const Json& value, const std::string& unit) const {
    add_in(from_, to_, figure, value, unit);
  }
  void add_in(const std::string& from, const std::string& to, const std::string& figure, const Json& value,
              const std::string& unit) const {
    rows_.push_back({scope_, project_.value("project_id", std::int64_t{0}), project_.value("project_name", ""), from,
                     to, "flow." + figure, "", value.is_number() ? value : Json(), unit});
  }
  void add_stats(const std::string& figure, const Json& stats) const {
    add(figure + ".n", stats["n"], "issues");
    for (const char* key : {"mean", "median", "p50", "p85", "p95"}) add(figure + "." + key, stats[key], "days");
  }

 private:
  static std::string text(const Json& value) { return value.is_string() ? value.get<std::string>() : ""; }

  std::vector<Row>& rows_;
  const std::string& scope_;
  const Json& project_;
  std::string from_;
  std::string to_;
};

void add_period(const PeriodRows& rows, const Json& period) {
  const Json& days = period["days"];
  for (const Json& series : period["cumulative_flow"]) {
    const Json& counts = series["counts"];
    for (std::size_t d = 0; d < days.size() && d < counts.size(); ++d) {
      const std::string day = days[d].get<std::string>();
      rows.add_in(day, day, "cumulative_flow." + series["stage"].get<std::string>(), counts[d], "issues");
    }
  }
  const Json& cycle = period["cycle_times"];
  rows.add_stats("cycle_time", cycle["cycle"]);
  rows.add_stats("lead_time", cycle["lead"]);
  rows.add("reopened_issues", cycle["reopened_issues"], "issues");
  rows.add("closed_without_stage", cycle["closed_without_stage"], "issues");
  for (const Json& point : cycle["points"]) {
    const std::string issue = std::to_string(point["iid"].get<std::int64_t>());
    rows.add("cycle_time.issue:" + issue, point["cycle_days"], "days");
    rows.add("lead_time.issue:" + issue, point["lead_days"], "days");
  }
  const Json& throughput = period["throughput"];
  for (std::size_t w = 0; w < throughput["weeks"].size(); ++w) {
    const std::string monday = throughput["weeks"][w].get<std::string>();
    const std::string sunday = flow_history::date_text(flow_history::day_of_written_date(monday) + 6);
    rows.add_in(monday, sunday, "throughput.closed", throughput["closed"][w], "issues");
    rows.add_in(monday, sunday, "throughput.running_median", throughput["running_median"][w], "issues");
  }
  const Json& ageing = period["ageing"];
  rows.add("ageing.p85_cycle_time", ageing["p85_cycle_days"], "days");
  rows.add("ageing.open_issues", ageing["issues"].size(), "issues");
  for (const Json& issue : ageing["issues"]) {
    rows.add("ageing.age.issue:" + std::to_string(issue["iid"].get<std::int64_t>()), issue["age_days"], "days");
  }
  for (const Json& stage : period["time_in_stage"]) {
    const std::string name = "time_in_stage." + stage["stage"].get<std::string>();
    rows.add(name + ".issues", stage["issues"], "issues");
    rows.add(name + ".median", stage["median_days"], "days");
    rows.add(name + ".p85", stage["p85_days"], "days");
    rows.add(name + ".mean", stage["mean_days"], "days");
  }
  for (const Json& burn : period["burn_up"]) {
    const std::string milestone = burn["milestone"].get<std::string>();
    for (std::size_t d = 0; d < burn["days"].size(); ++d) {
      const std::string day = burn["days"][d].get<std::string>();
      rows.add_in(day, day, "burn_up.scope:" + milestone, burn["scope"][d], "issues");
      rows.add_in(day, day, "burn_up.done:" + milestone, burn["done"][d], "issues");
    }
  }
}

}  // namespace

std::vector<Row> flow_rows(const std::string& scope, const Json& flow_projects) {
  std::vector<Row> rows;
  for (const Json& project : flow_projects) {
    for (const Json& period : project["periods"]) add_period(PeriodRows(rows, scope, project, period), period);
  }
  return rows;
}

}  // namespace quarvex::tidy
