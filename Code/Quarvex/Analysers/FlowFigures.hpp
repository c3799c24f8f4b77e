#pragma once
// How work flows through a project: cumulative flow, cycle and lead times with percentiles,
// throughput, ageing work in progress, time in each stage and burn-up per milestone. Pure: it
// reads only the gathered history (FlowHistory).
//
// Stages: "Open" (no stage label), the workflow's stage labels, "Closed". While open, an issue is
// in the stage of the stage label it gained last and still has. Cycle time runs from its first
// entry into a stage label (creation when it never entered one, or when the workflow has none) to
// its last close, lead time from creation; both leave out the time it was closed before a reopen.
// Percentiles are nearest-rank. Durations are in days, days are UTC.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Quarvex/Analysers/FlowHistory.hpp"
#include "Quarvex/ConnectionServices/CommandRegistry.hpp"
#include "Quarvex/Utils/Json.hpp"

namespace quarvex::flow_figures {

inline constexpr const char* kOpenStage = "Open";
inline constexpr const char* kClosedStage = "Closed";

// Calendar days (since 1970, UTC), both inclusive.
struct FlowPeriod {
  std::int64_t first_day = 0;
  std::int64_t last_day = 0;
};

// The families of the scoped labels the log's issues had ("workflow" for "workflow::doing"), sorted.
std::vector<std::string> scoped_label_families(const FlowLog& log);
// The stage labels in flow order: a list as given; a family's labels by how long after creation
// issues first gain them (median), then by name.
std::vector<std::string> stage_labels(const FlowLog& log, const FlowWorkflow& workflow);
// The figures of one period (the whole history when absent), as of the period's end.
Json period_figures(const FlowLog& log, const std::vector<std::string>& stage_labels,
                    const std::optional<FlowPeriod>& period);
// The value of nearest rank ceil(p/100 * n) of the values; absent for none.
std::optional<double> nearest_rank(std::vector<double> values, int percent);

}  // namespace quarvex::flow_figures
