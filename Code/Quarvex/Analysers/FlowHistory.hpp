#pragma once
// What the flow figures read of an event log: per issue, when it was created, closed and reopened,
// which labels it gained and lost, and which milestones it moved in and out of, as instants in
// milliseconds since 1970 UTC. Gathered once per log, so the figures never touch JSON or time texts.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Quarvex/Utils/Json.hpp"
#include "Quarvex/Utils/JsonReader.hpp"

namespace quarvex {

using FlowInstant = std::int64_t;  // milliseconds since 1970-01-01 00:00 UTC
inline constexpr FlowInstant kMillisPerDay = 86'400'000;

struct FlowLabelChange {
  FlowInstant at = 0;
  std::string label;
  bool added = true;
};

struct FlowStateChange {
  FlowInstant at = 0;
  bool closed = true;  // false: reopened
};

struct FlowMilestoneChange {
  FlowInstant at = 0;
  std::optional<std::int64_t> milestone_id;
  std::string title;
  bool added = true;
};

struct FlowIssue {
  std::int64_t iid = 0;
  std::string title;
  Json web_url;  // text or null
  FlowInstant created = 0;
  std::vector<FlowStateChange> state_changes;  // in time order
  std::vector<FlowLabelChange> label_changes;  // in time order, ties as stored
  // False when the server kept no milestone events: then `milestone_title` is taken to have held
  // since the issue's creation.
  bool milestone_events_known = false;
  std::vector<FlowMilestoneChange> milestone_changes;  // in time order
  std::optional<std::string> milestone_title;          // the milestone it is in now
};

struct FlowMilestone {
  std::optional<std::int64_t> id;
  std::string title;
  std::int64_t first_day = 0;  // days since 1970-01-01, UTC
  std::optional<std::int64_t> due_day;
};

struct FlowLog {
  std::vector<FlowIssue> issues;
  std::vector<FlowMilestone> milestones;
  FlowInstant as_of = 0;  // when the log was mined, or its latest event if that is later
};

namespace flow_history {

// The members of an event log the gathering reads.
const JsonShape& event_log_shape();
// Throws Json::exception or TimeFormatError for a value it cannot use. `web_url` gives each
// issue's address from its general info (the explorer's rule).
FlowLog gather(const Json& event_log, const std::function<Json(const Json& general_info)>& web_url);

// The stored milestones that have dates to draw them over (a start date, else the creation).
std::vector<FlowMilestone> milestones_of(const Json& stored_milestones);
// When the log was mined: "30/12/2026 04:43" read as UTC (the mining machine's offset is not
// stored, and a day's error at most moves the last day of the figures); absent when unreadable.
std::optional<FlowInstant> analysis_instant(const Json& event_log);

// Stored UTC time ("2024-05-06 07:15:30.123") or GitLab timestamp -> instant.
FlowInstant instant_of_stored_time(const std::string& stored_time);
FlowInstant instant_of_timestamp(const std::string& timestamp);
// Days since 1970 of a date as written ("2024-05-06", or the date part of a timestamp).
std::int64_t day_of_written_date(const std::string& date);
// "2024-05-06" of a day number.
std::string date_text(std::int64_t day);
// "2024-05-06T07:15:30.123Z".
std::string instant_text(FlowInstant instant);

}  // namespace flow_history
}  // namespace quarvex
