#include "Quarvex/Analysers/FlowFigures.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <set>

#include "Quarvex/Utils/StatisticNumbers.hpp"

namespace quarvex::flow_figures {
namespace {

constexpr FlowInstant kNever = std::numeric_limits<FlowInstant>::max();
constexpr FlowInstant kAlways = std::numeric_limits<FlowInstant>::min();
constexpr std::int64_t kMostDays = 36'600;  // a hundred years of daily counts at most

std::int64_t day_of(FlowInstant instant) {
  return instant >= 0 ? instant / kMillisPerDay : -((-instant + kMillisPerDay - 1) / kMillisPerDay);
}

std::int64_t monday_of(std::int64_t day) { return day - ((day % 7 + 7 + 3) % 7); }  // 1970-01-01 was a Thursday

double days(FlowInstant millis) { return static_cast<double>(millis) / static_cast<double>(kMillisPerDay); }

Json rounded_days(double value) { return round_to_two_decimals(value); }

// A stretch of an issue's life in one stage: 0 "Open", 1..k the stage labels, k+1 "Closed".
struct Segment {
  FlowInstant from;
  FlowInstant to;  // kNever for the stage it is in at the end
  std::size_t stage;
};

struct Timeline {
  std::vector<Segment> segments;
  bool closed_at_end = false;
  bool reopened = false;
  FlowInstant last_close = 0;
  std::optional<FlowInstant> first_stage_entry;

  std::size_t stage_at(FlowInstant instant) const {
    for (const Segment& s : segments) {
      if (s.from <= instant && instant < s.to) return s.stage;
    }
    return segments.empty() ? 0 : segments.back().stage;
  }
};

class Stages {
 public:
  explicit Stages(const std::vector<std::string>& labels) : labels_(labels) {
    for (std::size_t i = 0; i < labels.size(); ++i) index_[labels[i]] = i + 1;
  }
  std::size_t count() const { return labels_.size() + 2; }
  std::size_t closed() const { return labels_.size() + 1; }
  bool is_label_stage(std::size_t stage) const { return stage >= 1 && stage <= labels_.size(); }
  std::optional<std::size_t> of_label(const std::string& label) const {
    const auto found = index_.find(label);
    return found == index_.end() ? std::nullopt : std::optional(found->second);
  }
  std::string name(std::size_t stage) const {
    if (stage == 0) return kOpenStage;
    if (stage == closed()) return kClosedStage;
    return labels_[stage - 1];
  }

 private:
  const std::vector<std::string>& labels_;
  std::map<std::string, std::size_t> index_;
};

// The issue's stages up to `as_of`, from its state and stage-label changes in time order.
Timeline timeline_of(const FlowIssue& issue, const Stages& stages, FlowInstant as_of) {
  Timeline timeline;
  if (issue.created > as_of) return timeline;
  struct Change {
    FlowInstant at;
    std::optional<std::size_t> label_stage;  // absent: a state change
    bool on;                                 // added, or closed
  };
  std::vector<Change> changes;
  for (const FlowLabelChange& c : issue.label_changes) {
    if (const auto stage = stages.of_label(c.label); stage && c.at <= as_of) changes.push_back({c.at, stage, c.added});
  }
  for (const FlowStateChange& c : issue.state_changes) {
    if (c.at <= as_of) changes.push_back({c.at, std::nullopt, c.closed});
  }
  std::stable_sort(changes.begin(), changes.end(), [](const Change& a, const Change& b) { return a.at < b.at; });

  std::vector<std::optional<FlowInstant>> gained(stages.count());  // when each stage label was added
  bool closed = false;
  auto current = [&] {
    if (closed) return stages.closed();
    std::size_t stage = 0;
    std::optional<FlowInstant> latest;
    for (std::size_t s = 1; s < stages.closed(); ++s) {
      if (gained[s] && (!latest || *gained[s] >= *latest)) latest = gained[s], stage = s;
    }
    return stage;
  };
  FlowInstant since = issue.created;
  std::size_t stage = 0;
  auto enter = [&](FlowInstant at, std::size_t next) {
    if (next == stage) return;
    if (at > since) timeline.segments.push_back({since, at, stage});
    since = std::max(since, at);
    stage = next;
    if (stages.is_label_stage(next) && !timeline.first_stage_entry) timeline.first_stage_entry = since;
  };
  for (const Change& c : changes) {
    if (c.label_stage) {
      gained[*c.label_stage] = c.on ? std::optional(std::max(c.at, issue.created)) : std::nullopt;
    } else {
      if (c.on && !closed) timeline.last_close = std::max(c.at, issue.created);
      if (!c.on && closed) timeline.reopened = true;
      closed = c.on;
    }
    enter(c.at, current());
  }
  timeline.segments.push_back({since, kNever, stage});
  timeline.closed_at_end = closed;
  return timeline;
}

// Time spent open: every segment but the closed ones, from `start` on, up to the last close.
FlowInstant open_time_from(const Timeline& timeline, const Stages& stages, FlowInstant start) {
  FlowInstant total = 0;
  for (const Segment& s : timeline.segments) {
    if (s.stage == stages.closed() || s.to == kNever) continue;
    total += std::max<FlowInstant>(0, s.to - std::max(s.from, start));
  }
  return total;
}

Json stats_of(const std::vector<double>& values) {
  Json stats = {{"n", values.size()}, {"mean", nullptr}, {"median", nullptr},
                {"p50", nullptr},     {"p85", nullptr},  {"p95", nullptr}};
  if (values.empty()) return stats;
  double sum = 0;
  for (double v : values) sum += v;
  stats["mean"] = rounded_days(sum / static_cast<double>(values.size()));
  stats["median"] = rounded_days(median_of(values));
  stats["p50"] = rounded_days(*nearest_rank(values, 50));
  stats["p85"] = rounded_days(*nearest_rank(values, 85));
  stats["p95"] = rounded_days(*nearest_rank(values, 95));
  return stats;
}

Json nullable_days(const std::optional<double>& value) { return value ? rounded_days(*value) : Json(); }

struct PeriodView {
  std::int64_t first_day;
  std::int64_t last_day;
  FlowInstant start;  // kAlways for the whole history
  FlowInstant as_of;

  bool holds_day(std::int64_t day) const { return first_day <= day && day <= last_day; }
  std::int64_t day_count() const { return last_day < first_day ? 0 : std::min(last_day - first_day + 1, kMostDays); }
};

PeriodView view_of(const FlowLog& log, const std::optional<FlowPeriod>& period) {
  if (period) {
    const FlowInstant end = (period->last_day + 1) * kMillisPerDay - 1;
    const FlowInstant as_of = std::min(log.as_of, end);
    return {period->first_day, std::min(period->last_day, day_of(as_of)), period->first_day * kMillisPerDay, as_of};
  }
  std::int64_t first = day_of(log.as_of);
  for (const FlowIssue& issue : log.issues) first = std::min(first, day_of(issue.created));
  return {first, day_of(log.as_of), kAlways, log.as_of};
}

Json day_texts(const PeriodView& view) {
  Json texts = Json::array();
  for (std::int64_t d = 0; d < view.day_count(); ++d) texts.push_back(flow_history::date_text(view.first_day + d));
  return texts;
}

// Per day, the issues in each stage at the day's end: each segment adds one to the days it covers.
Json cumulative_flow(const std::vector<Timeline>& timelines, const Stages& stages, const PeriodView& view) {
  const std::int64_t n = view.day_count();
  std::vector<std::vector<std::int64_t>> delta(stages.count(), std::vector<std::int64_t>(n + 1, 0));
  for (const Timeline& t : timelines) {
    for (const Segment& s : t.segments) {
      const std::int64_t from = std::clamp<std::int64_t>(day_of(s.from) - view.first_day, 0, n);
      const std::int64_t to = s.to == kNever ? n : std::clamp<std::int64_t>(day_of(s.to) - view.first_day, 0, n);
      if (from >= to) continue;
      ++delta[s.stage][from];
      --delta[s.stage][to];
    }
  }
  Json series = Json::array();
  for (std::size_t stage = 0; stage < stages.count(); ++stage) {
    Json counts = Json::array();
    std::int64_t running = 0;
    for (std::int64_t d = 0; d < n; ++d) counts.push_back(running += delta[stage][d]);
    series.push_back({{"stage", stages.name(stage)}, {"counts", std::move(counts)}});
  }
  return series;
}

struct ClosedIssue {
  const FlowIssue* issue;
  double cycle_days;
  double lead_days;
  bool reopened;
  bool entered_stage;
  FlowInstant closed;
};

std::vector<ClosedIssue> closed_issues(const FlowLog& log, const std::vector<Timeline>& timelines,
                                       const Stages& stages) {
  std::vector<ClosedIssue> closed;
  for (std::size_t i = 0; i < timelines.size(); ++i) {
    const Timeline& t = timelines[i];
    if (!t.closed_at_end) continue;
    const FlowInstant created = log.issues[i].created;
    const FlowInstant start = t.first_stage_entry.value_or(created);
    closed.push_back({&log.issues[i], days(open_time_from(t, stages, start)), days(open_time_from(t, stages, created)),
                      t.reopened, t.first_stage_entry.has_value(), t.last_close});
  }
  return closed;
}

Json cycle_times(const std::vector<ClosedIssue>& closed, const PeriodView& view, bool has_stages) {
  Json points = Json::array();
  std::vector<double> cycle;
  std::vector<double> lead;
  std::int64_t reopened = 0;
  std::int64_t without_stage = 0;
  for (const ClosedIssue& c : closed) {
    if (!view.holds_day(day_of(c.closed))) continue;
    points.push_back({{"iid", c.issue->iid},
                      {"title", c.issue->title},
                      {"web_url", c.issue->web_url},
                      {"closed", flow_history::instant_text(c.closed)},
                      {"cycle_days", rounded_days(c.cycle_days)},
                      {"lead_days", rounded_days(c.lead_days)},
                      {"reopened", c.reopened}});
    cycle.push_back(c.cycle_days);
    lead.push_back(c.lead_days);
    reopened += c.reopened ? 1 : 0;
    without_stage += has_stages && !c.entered_stage ? 1 : 0;
  }
  return {{"points", std::move(points)},
          {"cycle", stats_of(cycle)},
          {"lead", stats_of(lead)},
          {"reopened_issues", reopened},
          {"closed_without_stage", without_stage}};
}

Json throughput(const std::vector<ClosedIssue>& closed, const PeriodView& view) {
  Json weeks = Json::array();
  Json counts = Json::array();
  Json medians = Json::array();
  if (view.day_count() == 0) return {{"weeks", weeks}, {"closed", counts}, {"running_median", medians}};
  const std::int64_t first = monday_of(view.first_day);
  const std::int64_t last_day = view.first_day + view.day_count() - 1;
  std::vector<std::int64_t> per_week((monday_of(last_day) - first) / 7 + 1, 0);
  for (const ClosedIssue& c : closed) {
    const std::int64_t day = day_of(c.closed);
    if (view.holds_day(day)) ++per_week[(monday_of(day) - first) / 7];
  }
  std::vector<double> so_far;
  for (std::size_t w = 0; w < per_week.size(); ++w) {
    weeks.push_back(flow_history::date_text(first + 7 * static_cast<std::int64_t>(w)));
    counts.push_back(per_week[w]);
    so_far.push_back(static_cast<double>(per_week[w]));
    medians.push_back(median_of(so_far));
  }
  return {{"weeks", weeks}, {"closed", counts}, {"running_median", medians}};
}

Json ageing(const FlowLog& log, const std::vector<Timeline>& timelines, const std::vector<ClosedIssue>& closed,
            const Stages& stages, const PeriodView& view) {
  std::vector<double> past;
  for (const ClosedIssue& c : closed) past.push_back(c.cycle_days);
  struct Ageing {
    const FlowIssue* issue;
    std::size_t stage;
    FlowInstant age;
  };
  std::vector<Ageing> open;
  for (std::size_t i = 0; i < timelines.size(); ++i) {
    if (timelines[i].segments.empty() || timelines[i].closed_at_end) continue;
    open.push_back({&log.issues[i], timelines[i].segments.back().stage, view.as_of - log.issues[i].created});
  }
  std::stable_sort(open.begin(), open.end(), [](const Ageing& a, const Ageing& b) { return a.age > b.age; });
  Json issues = Json::array();
  for (const Ageing& a : open) {
    issues.push_back({{"iid", a.issue->iid},
                      {"title", a.issue->title},
                      {"web_url", a.issue->web_url},
                      {"stage", stages.name(a.stage)},
                      {"age_days", rounded_days(days(a.age))}});
  }
  return {{"p85_cycle_days", nullable_days(nearest_rank(past, 85))}, {"issues", std::move(issues)}};
}

Json time_in_stage(const std::vector<Timeline>& timelines, const Stages& stages, const PeriodView& view) {
  std::vector<std::vector<double>> per_stage(stages.closed());
  for (const Timeline& t : timelines) {
    std::vector<FlowInstant> spent(stages.closed(), 0);
    for (const Segment& s : t.segments) {
      if (s.stage == stages.closed()) continue;
      const FlowInstant to = s.to == kNever ? view.as_of : std::min(s.to, view.as_of);
      spent[s.stage] += std::max<FlowInstant>(0, to - std::max(s.from, view.start));
    }
    for (std::size_t stage = 0; stage < spent.size(); ++stage) {
      if (spent[stage] > 0) per_stage[stage].push_back(days(spent[stage]));
    }
  }
  Json rows = Json::array();
  for (std::size_t stage = 0; stage < per_stage.size(); ++stage) {
    const Json stats = stats_of(per_stage[stage]);
    rows.push_back({{"stage", stages.name(stage)},
                    {"issues", per_stage[stage].size()},
                    {"median_days", stats["median"]},
                    {"p85_days", stats["p85"]},
                    {"mean_days", stats["mean"]}});
  }
  return rows;
}

// When the issue was in the milestone, up to `as_of`. Without milestone events (or without any
// naming this milestone) the milestone it is in now is taken to have held since its creation.
std::vector<std::pair<FlowInstant, FlowInstant>> membership(const FlowIssue& issue, const FlowMilestone& stone,
                                                            FlowInstant as_of) {
  auto names_it = [&](const FlowMilestoneChange& c) {
    return stone.id && c.milestone_id ? *c.milestone_id == *stone.id : c.title == stone.title;
  };
  std::vector<const FlowMilestoneChange*> relevant;
  for (const FlowMilestoneChange& c : issue.milestone_changes) {
    if (c.at <= as_of && names_it(c)) relevant.push_back(&c);
  }
  std::vector<std::pair<FlowInstant, FlowInstant>> spans;
  if (!issue.milestone_events_known || relevant.empty()) {
    if (issue.milestone_title == stone.title) spans.push_back({issue.created, kNever});
    return spans;
  }
  bool member = !relevant.front()->added;
  FlowInstant since = issue.created;
  for (const FlowMilestoneChange* c : relevant) {
    if (c->added && !member) since = std::max(c->at, issue.created), member = true;
    if (!c->added && member) spans.push_back({since, c->at}), member = false;
  }
  if (member) spans.push_back({since, kNever});
  return spans;
}

Json burn_up(const FlowLog& log, const std::vector<Timeline>& timelines, const Stages& stages,
             const PeriodView& view) {
  Json charts = Json::array();
  for (const FlowMilestone& stone : log.milestones) {
    const std::int64_t end_day = stone.due_day.value_or(day_of(view.as_of));
    if (end_day < stone.first_day) continue;
    if (end_day < view.first_day || stone.first_day > view.last_day) continue;
    const std::int64_t shown_last = std::min({end_day, day_of(view.as_of), stone.first_day + kMostDays - 1});
    std::vector<std::pair<std::size_t, std::vector<std::pair<FlowInstant, FlowInstant>>>> members;
    for (std::size_t i = 0; i < log.issues.size(); ++i) {
      auto spans = membership(log.issues[i], stone, view.as_of);
      if (!spans.empty()) members.push_back({i, std::move(spans)});
    }
    Json day_list = Json::array();
    Json scope = Json::array();
    Json done = Json::array();
    for (std::int64_t day = stone.first_day; day <= shown_last; ++day) {
      const FlowInstant end_of_day = (day + 1) * kMillisPerDay - 1;
      std::int64_t in = 0;
      std::int64_t closed = 0;
      for (const auto& [i, spans] : members) {
        const bool member = std::any_of(spans.begin(), spans.end(), [&](const auto& span) {
          return span.first <= end_of_day && end_of_day < span.second;
        });
        if (!member) continue;
        ++in;
        if (timelines[i].stage_at(end_of_day) == stages.closed()) ++closed;
      }
      day_list.push_back(flow_history::date_text(day));
      scope.push_back(in);
      done.push_back(closed);
    }
    const Json first_scope = scope.empty() ? Json(0) : scope.front();
    charts.push_back({{"milestone", stone.title},
                      {"milestone_id", stone.id ? Json(*stone.id) : Json()},
                      {"from", flow_history::date_text(stone.first_day)},
                      {"to", stone.due_day ? Json(flow_history::date_text(*stone.due_day)) : Json()},
                      {"days", std::move(day_list)},
                      {"scope", std::move(scope)},
                      {"done", std::move(done)},
                      {"first_day_scope", first_scope}});
  }
  return charts;
}

}  // namespace

std::optional<double> nearest_rank(std::vector<double> values, int percent) {
  if (values.empty()) return std::nullopt;
  std::sort(values.begin(), values.end());
  const auto rank = static_cast<std::size_t>(
      std::ceil(static_cast<double>(percent) / 100.0 * static_cast<double>(values.size()) - 1e-9));
  return values[std::clamp<std::size_t>(rank, 1, values.size()) - 1];
}

std::vector<std::string> scoped_label_families(const FlowLog& log) {
  std::set<std::string> families;
  for (const FlowIssue& issue : log.issues) {
    for (const FlowLabelChange& c : issue.label_changes) {
      const std::size_t cut = c.label.rfind("::");
      if (cut != std::string::npos && cut > 0) families.insert(c.label.substr(0, cut));
    }
  }
  return {families.begin(), families.end()};
}

std::vector<std::string> stage_labels(const FlowLog& log, const FlowWorkflow& workflow) {
  if (!workflow.labels.empty()) return workflow.labels;
  if (workflow.family.empty()) return {};
  const std::string prefix = workflow.family + "::";
  std::map<std::string, std::vector<double>> lags;  // per label, first gain after creation
  for (const FlowIssue& issue : log.issues) {
    std::set<std::string> seen;
    for (const FlowLabelChange& c : issue.label_changes) {
      if (!c.added || !c.label.starts_with(prefix) || c.label.find("::", prefix.size()) != std::string::npos) continue;
      if (seen.insert(c.label).second) lags[c.label].push_back(static_cast<double>(c.at - issue.created));
    }
  }
  std::vector<std::pair<double, std::string>> ordered;
  for (const auto& [label, values] : lags) ordered.push_back({median_of(values), label});
  std::sort(ordered.begin(), ordered.end());
  std::vector<std::string> labels;
  for (auto& [lag, label] : ordered) labels.push_back(std::move(label));
  return labels;
}

Json period_figures(const FlowLog& log, const std::vector<std::string>& stage_labels,
                    const std::optional<FlowPeriod>& period) {
  const Stages stages(stage_labels);
  const PeriodView view = view_of(log, period);
  std::vector<Timeline> timelines;
  timelines.reserve(log.issues.size());
  for (const FlowIssue& issue : log.issues) timelines.push_back(timeline_of(issue, stages, view.as_of));
  const std::vector<ClosedIssue> closed = closed_issues(log, timelines, stages);
  return {{"from", period ? Json(flow_history::date_text(period->first_day)) : Json()},
          {"to", period ? Json(flow_history::date_text(period->last_day)) : Json()},
          {"as_of", flow_history::instant_text(view.as_of)},
          {"days", day_texts(view)},
          {"cumulative_flow", cumulative_flow(timelines, stages, view)},
          {"cycle_times", cycle_times(closed, view, !stage_labels.empty())},
          {"throughput", throughput(closed, view)},
          {"ageing", ageing(log, timelines, closed, stages, view)},
          {"time_in_stage", time_in_stage(timelines, stages, view)},
          {"burn_up", burn_up(log, timelines, stages, view)}};
}

}  // namespace quarvex::flow_figures
