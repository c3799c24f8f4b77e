#include "Quarvex/Analysers/CourseFigures.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <set>

namespace quarvex::course_figures {
namespace {

namespace check = practice_check;

constexpr FlowInstant kEarliest = std::numeric_limits<FlowInstant>::min();
constexpr FlowInstant kLatest = std::numeric_limits<FlowInstant>::max();
constexpr FlowInstant kMillisPerHour = 3'600'000;

// Instants from `start` (inclusive) to `end` (exclusive), with the days they were cut from.
struct Span {
  FlowInstant start = kEarliest;
  FlowInstant end = kLatest;
  std::optional<std::int64_t> first_day;
  std::optional<std::int64_t> last_day;
  bool holds(FlowInstant at) const { return at >= start && at < end; }
  bool bounded() const { return last_day.has_value(); }
};

Span span_of_days(std::int64_t first_day, std::int64_t last_day) {
  return {first_day * kMillisPerDay, (last_day + 1) * kMillisPerDay, first_day, last_day};
}

// The instant the figures are as of: the span's end, or the team's as-of time if that is earlier.
FlowInstant as_of(const Span& span, const CourseTeam& team) { return std::min(span.end, team.as_of + 1); }

Json day_or_null(const std::optional<std::int64_t>& day) {
  return day ? Json(flow_history::date_text(*day)) : Json();
}

double rounded(double value, double places) {
  const double scale = std::pow(10.0, places);
  return std::round(value * scale) / scale;
}

std::optional<std::int64_t> due_day_of(const CourseTeam& team, const std::optional<std::string>& title) {
  if (!title) return std::nullopt;
  for (const FlowMilestone& stone : team.milestones) {
    if (stone.title == *title) return stone.due_day;
  }
  return std::nullopt;
}

Json issue_item(const CourseIssue& issue) {
  return {{"iid", issue.iid}, {"title", issue.title}, {"web_url", issue.web_url}};
}

Json commit_item(const CourseCommit& commit, const std::string& author) {
  return {{"id", commit.id},
          {"title", commit.title},
          {"web_url", commit.web_url},
          {"author", author},
          {"at", flow_history::instant_text(commit.at)}};
}

Json hit(Json item, const std::string& kind, const std::string& detail) {
  item["kind"] = kind;
  item["detail"] = detail;
  return item;
}

// What one row counts, gathered once for its figures, balance and checks.
struct RowFacts {
  std::vector<const CourseIssue*> opened;
  std::vector<const CourseIssue*> closed;
  std::vector<const CourseIssue*> worked_on;  // open at some time in the span
  std::vector<std::pair<const CourseCommit*, std::string>> commits;  // with who made it
  Json comment_items = Json::array();
  std::vector<std::string> commenters;
  std::set<std::string> active;
};

struct RowContext {
  const CourseTeam& team;
  const Span& span;
  const CourseSettings& settings;
  const PersonOf& person_of;
  // The person, or nothing when left out of the course figures.
  std::optional<std::string> counted(const std::string& name, const std::string& email = "") const {
    if (name.empty() || settings.ignores(name)) return std::nullopt;
    std::string person = person_of(name, email);
    if (settings.ignores(person)) return std::nullopt;
    return person;
  }
};

RowFacts facts_of(const RowContext& row) {
  RowFacts facts;
  for (const CourseIssue& issue : row.team.issues) {
    if (row.span.holds(issue.created)) {
      facts.opened.push_back(&issue);
      if (auto author = row.counted(issue.author)) facts.active.insert(*author);
    }
    if (issue.closed && row.span.holds(*issue.closed)) {
      facts.closed.push_back(&issue);
      if (issue.closed_by) {
        if (auto closer = row.counted(*issue.closed_by)) facts.active.insert(*closer);
      }
    }
    if (issue.created < row.span.end && (!issue.closed || *issue.closed >= row.span.start)) {
      facts.worked_on.push_back(&issue);
    }
    for (const CourseComment& comment : issue.comments) {
      if (!row.span.holds(comment.at)) continue;
      const auto author = row.counted(comment.author);
      if (!author) continue;
      facts.commenters.push_back(*author);
      facts.active.insert(*author);
      Json item = issue_item(issue);
      item["author"] = *author;
      item["at"] = flow_history::instant_text(comment.at);
      facts.comment_items.push_back(std::move(item));
    }
  }
  for (const CourseCommit& commit : row.team.commits) {
    if (!row.span.holds(commit.at)) continue;
    const auto author = row.counted(commit.author_name, commit.author_email);
    if (!author) continue;
    facts.commits.emplace_back(&commit, *author);
    facts.active.insert(*author);
  }
  return facts;
}

Json issue_list(const std::vector<const CourseIssue*>& issues) {
  Json items = Json::array();
  for (const CourseIssue* issue : issues) items.push_back(issue_item(*issue));
  return items;
}

Json closed_on_time(const RowContext& row, const RowFacts& facts) {
  Json items = Json::array();
  std::int64_t on_time = 0;
  for (const CourseIssue* issue : facts.closed) {
    const auto due = due_day_of(row.team, issue->milestone_title);
    if (!due) continue;
    const bool in_time = *issue->closed < (*due + 1) * kMillisPerDay;
    on_time += in_time;
    Json item = issue_item(*issue);
    item["on_time"] = in_time;
    item["due_date"] = flow_history::date_text(*due);
    items.push_back(std::move(item));
  }
  const auto of = static_cast<std::int64_t>(items.size());
  return {{"value", of == 0 ? Json() : Json(rounded(static_cast<double>(on_time) / static_cast<double>(of), 4))},
          {"on_time", on_time},
          {"of", of},
          {"items", std::move(items)}};
}

Json figures_of(const RowContext& row, const RowFacts& facts, BoxKind kind) {
  Json commits = Json::array();
  for (const auto& [commit, author] : facts.commits) commits.push_back(commit_item(*commit, author));
  Json merged = {{"value", nullptr}, {"reason", nullptr}};
  if (kind != BoxKind::WholeHistory) {
    merged["reason"] = "merge requests are not mined one by one: only the whole history's count is stored";
  } else if (row.team.merge_requests_merged) {
    merged["value"] = *row.team.merge_requests_merged;
  } else {
    merged["reason"] = "the event log stores no merge request count";
  }
  return {{"members_active", {{"value", facts.active.size()}, {"people", facts.active}}},
          {"issues_opened", {{"value", facts.opened.size()}, {"items", issue_list(facts.opened)}}},
          {"issues_closed", {{"value", facts.closed.size()}, {"items", issue_list(facts.closed)}}},
          {"closed_on_time", closed_on_time(row, facts)},
          {"commits", {{"value", facts.commits.size()}, {"items", std::move(commits)}}},
          {"merge_requests_merged", std::move(merged)},
          {"comments", {{"value", facts.comment_items.size()}, {"items", facts.comment_items}}}};
}

// The people an issue's work is credited to: its assignees, else whoever closed it.
std::vector<std::string> credited(const RowContext& row, const CourseIssue& issue) {
  std::vector<std::string> people;
  for (const std::string& assignee : issue.assignees) {
    if (auto person = row.counted(assignee)) people.push_back(*person);
  }
  if (issue.assignees.empty() && issue.closed_by) {
    if (auto person = row.counted(*issue.closed_by)) people.push_back(*person);
  }
  return people;
}

Json balances_of(const RowContext& row, const RowFacts& facts) {
  std::vector<std::string> members;
  for (const std::string& name : row.team.members) {
    if (auto person = row.counted(name)) members.push_back(*person);
  }
  std::map<std::string, std::int64_t> committers;
  std::map<std::string, std::int64_t> inserted;
  bool stats_known = !facts.commits.empty();
  for (const auto& [commit, author] : facts.commits) {
    ++committers[author];
    if (!commit->insertions) {
      stats_known = false;
      continue;
    }
    inserted[author] += std::max<std::int64_t>(0, *commit->insertions);
  }
  std::map<std::string, std::int64_t> closers;
  for (const CourseIssue* issue : facts.closed) {
    for (const std::string& person : credited(row, *issue)) ++closers[person];
  }
  std::map<std::string, std::int64_t> assigned;
  for (const CourseIssue* issue : facts.worked_on) {
    for (const std::string& assignee : issue->assignees) {
      if (auto person = row.counted(assignee)) ++assigned[*person];
    }
  }
  std::map<std::string, std::int64_t> commenters;
  for (const std::string& person : facts.commenters) ++commenters[person];
  Json insertions = stats_known ? balance(members, inserted)
                                : Json{{"gini", nullptr},
                                       {"reason", facts.commits.empty() ? "no commits in the box"
                                                                        : "the event log keeps no commit stats"}};
  return {{"commits", balance(members, committers)},
          {"insertions", std::move(insertions)},
          {"issues_closed", balance(members, closers)},
          {"comments", balance(members, commenters)},
          {"assignments", balance(members, assigned)}};
}

// ---- The practice checks ----

Json closed_issue_hits(const RowFacts& facts, const std::function<std::optional<std::string>(const CourseIssue&)>& slip) {
  Json hits = Json::array();
  for (const CourseIssue* issue : facts.closed) {
    if (auto detail = slip(*issue)) hits.push_back(hit(issue_item(*issue), "issue", *detail));
  }
  return hits;
}

// The commits of the last 24 hours before `end` when they are more than `percent` of the span's.
void last_day_hits(const std::vector<std::pair<const CourseCommit*, std::string>>& commits, const Span& span,
                   std::int64_t percent, const std::string& box, Json& hits) {
  std::vector<const std::pair<const CourseCommit*, std::string>*> in_span;
  std::vector<const std::pair<const CourseCommit*, std::string>*> last_day;
  for (const auto& commit : commits) {
    if (!span.holds(commit.first->at)) continue;
    in_span.push_back(&commit);
    if (commit.first->at >= span.end - 24 * kMillisPerHour) last_day.push_back(&commit);
  }
  if (in_span.empty() || static_cast<std::int64_t>(last_day.size()) * 100 <=
                             percent * static_cast<std::int64_t>(in_span.size())) {
    return;
  }
  const std::string detail = std::to_string(last_day.size()) + " of " + std::to_string(in_span.size()) +
                             " commits of " + box + " in its last 24 hours";
  for (const auto* commit : last_day) hits.push_back(hit(commit_item(*commit->first, commit->second), "commit", detail));
}

Json last_day_commits(const RowContext& row, const RowFacts& facts, const std::string& box) {
  Json hits = Json::array();
  const std::int64_t percent = row.settings.threshold(check::kLastDayCommits);
  if (row.span.bounded()) {
    last_day_hits(facts.commits, row.span, percent, box, hits);
    return hits;
  }
  // The whole history has no last day: each dated milestone is a box of its own.
  for (const FlowMilestone& stone : row.team.milestones) {
    if (stone.due_day && stone.first_day <= *stone.due_day) {
      last_day_hits(facts.commits, span_of_days(stone.first_day, *stone.due_day), percent, stone.title, hits);
    }
  }
  return hits;
}

Json milestones_without_due_date(const RowContext& row) {
  Json hits = Json::array();
  for (const FlowMilestone& stone : row.team.milestones) {
    if (stone.due_day || (row.span.last_day && stone.first_day > *row.span.last_day)) continue;
    hits.push_back(hit({{"title", stone.title}, {"milestone_id", stone.id ? Json(*stone.id) : Json()}}, "milestone",
                       "no due date"));
  }
  return hits;
}

FlowInstant last_activity_by(const CourseIssue& issue, FlowInstant at) {
  FlowInstant last = issue.created;
  for (FlowInstant instant : issue.activity) {
    if (instant < at) last = std::max(last, instant);
  }
  return last;
}

Json open_without_activity(const RowContext& row) {
  Json hits = Json::array();
  const FlowInstant at = as_of(row.span, row.team);
  const std::int64_t days = row.settings.threshold(check::kOpenWithoutActivity);
  for (const CourseIssue& issue : row.team.issues) {
    if (issue.created >= at || (issue.closed && *issue.closed < at)) continue;
    const FlowInstant idle = at - last_activity_by(issue, at);
    if (idle <= days * kMillisPerDay) continue;
    hits.push_back(hit(issue_item(issue), "issue", "open, no activity for " + std::to_string(idle / kMillisPerDay) + " days"));
  }
  return hits;
}

Json check_result(bool on, Json hits) {
  const auto count = hits.size();
  return {{"on", on}, {"count", on ? Json(count) : Json()}, {"hits", on ? std::move(hits) : Json::array()}};
}

Json checks_of(const RowContext& row, const RowFacts& facts, const std::string& box) {
  const CourseSettings& settings = row.settings;
  Json checks = Json::object();
  auto add = [&](const char* name, const std::function<Json()>& hits) {
    checks[name] = settings.on(name) ? check_result(true, hits()) : check_result(false, Json::array());
  };
  add(check::kClosedWithoutAssignee, [&] {
    return closed_issue_hits(facts, [](const CourseIssue& issue) {
      return issue.assignees.empty() ? std::optional<std::string>("closed without an assignee") : std::nullopt;
    });
  });
  add(check::kClosedWithoutMilestone, [&] {
    return closed_issue_hits(facts, [](const CourseIssue& issue) {
      return issue.milestone_title ? std::nullopt : std::optional<std::string>("closed without a milestone");
    });
  });
  add(check::kClosedWithoutEstimate, [&] {
    return closed_issue_hits(facts, [](const CourseIssue& issue) {
      return issue.estimate_seconds > 0 ? std::nullopt : std::optional<std::string>("closed without an estimate");
    });
  });
  add(check::kClosedAfterDue, [&] {
    return closed_issue_hits(facts, [&](const CourseIssue& issue) -> std::optional<std::string> {
      const auto due = due_day_of(row.team, issue.milestone_title);
      if (!due || *issue.closed < (*due + 1) * kMillisPerDay) return std::nullopt;
      return "closed after " + *issue.milestone_title + " was due (" + flow_history::date_text(*due) + ")";
    });
  });
  add(check::kMilestoneWithoutDueDate, [&] { return milestones_without_due_date(row); });
  add(check::kLastDayCommits, [&] { return last_day_commits(row, facts, box); });
  // Merge requests are stored as counts only: there are no comments to look at.
  checks[check::kMergedWithoutComment] = {{"on", settings.on(check::kMergedWithoutComment)},
                                          {"count", nullptr},
                                          {"status", "not mined"},
                                          {"hits", Json::array()}};
  add(check::kOpenWithoutActivity, [&] { return open_without_activity(row); });
  return checks;
}

Json row_of(const CourseTeam& team, const std::string& box, const std::optional<Span>& span, BoxKind kind,
            const CourseSettings& settings, const PersonOf& person_of) {
  Json row = {{"project_id", team.project_id}, {"project_name", team.name}, {"box", box}};
  if (!span) {
    row.update({{"from", nullptr}, {"to", nullptr}, {"missing", true}, {"figures", nullptr}, {"balance", nullptr},
                {"checks", nullptr}});
    return row;
  }
  const RowContext context{team, *span, settings, person_of};
  const RowFacts facts = facts_of(context);
  row.update({{"from", day_or_null(span->first_day)},
              {"to", day_or_null(span->last_day)},
              {"as_of", flow_history::instant_text(as_of(*span, team) - 1)},
              {"missing", false},
              {"figures", figures_of(context, facts, kind)},
              {"balance", balances_of(context, facts)},
              {"checks", checks_of(context, facts, box)}});
  return row;
}

// ---- The boxes ----

struct NamedBox {
  std::string name;
  std::optional<flow_figures::FlowPeriod> dates;
};

// The milestone titles of every team, by their earliest due date (else start), then by title.
std::vector<std::string> milestone_titles(const std::vector<CourseTeam>& teams) {
  std::map<std::string, std::int64_t> earliest;
  for (const CourseTeam& team : teams) {
    for (const FlowMilestone& stone : team.milestones) {
      const std::int64_t day = stone.due_day.value_or(stone.first_day);
      const auto [at, added] = earliest.emplace(stone.title, day);
      if (!added) at->second = std::min(at->second, day);
    }
  }
  std::vector<std::string> titles;
  for (const auto& [title, day] : earliest) titles.push_back(title);
  std::stable_sort(titles.begin(), titles.end(),
                   [&](const std::string& a, const std::string& b) { return earliest[a] < earliest[b]; });
  return titles;
}

std::optional<Span> milestone_span(const CourseTeam& team, const std::string& title) {
  for (const FlowMilestone& stone : team.milestones) {
    if (stone.title != title) continue;
    const std::int64_t last = stone.due_day.value_or(team.as_of / kMillisPerDay);
    return span_of_days(stone.first_day, std::max(last, stone.first_day));
  }
  return std::nullopt;
}

Json box_list(const CourseBoxes& boxes, const std::vector<std::string>& titles) {
  Json list = Json::array();
  if (boxes.kind == BoxKind::WholeHistory) list.push_back({{"name", "Whole history"}, {"from", nullptr}, {"to", nullptr}});
  for (const auto& period : boxes.dates) {
    if (boxes.kind != BoxKind::Dates) break;
    list.push_back({{"name", flow_history::date_text(period.first_day) + " – " + flow_history::date_text(period.last_day)},
                    {"from", flow_history::date_text(period.first_day)},
                    {"to", flow_history::date_text(period.last_day)}});
  }
  if (boxes.kind == BoxKind::Milestones) {
    for (const std::string& title : titles) list.push_back({{"name", title}, {"from", nullptr}, {"to", nullptr}});
  }
  return list;
}

const char* times_name(BoxKind kind) {
  switch (kind) {
    case BoxKind::Dates:
      return "boxes";
    case BoxKind::Milestones:
      return "milestones";
    case BoxKind::WholeHistory:
      break;
  }
  return "whole";
}

}  // namespace

std::string by_display_name(const std::string& name, const std::string& /*email*/) { return name; }

double gini(const std::vector<std::int64_t>& counts) {
  if (counts.empty()) return 0.0;
  std::vector<std::int64_t> sorted = counts;
  std::sort(sorted.begin(), sorted.end());
  // Σ_i Σ_j |x_i − x_j| = 2 Σ_k (2k − n + 1) x_(k) over the sorted values, k from 0.
  double weighted = 0.0;
  double total = 0.0;
  const auto n = static_cast<double>(sorted.size());
  for (std::size_t k = 0; k < sorted.size(); ++k) {
    weighted += (2.0 * static_cast<double>(k) - n + 1.0) * static_cast<double>(sorted[k]);
    total += static_cast<double>(sorted[k]);
  }
  if (total == 0.0) return 0.0;
  const double mean = total / n;
  return 2.0 * weighted / (2.0 * n * n * mean);
}

Json balance(const std::vector<std::string>& members, const std::map<std::string, std::int64_t>& counted) {
  std::map<std::string, std::int64_t> counts = counted;
  for (const std::string& member : members) counts.emplace(member, 0);
  std::vector<std::int64_t> values;
  std::int64_t total = 0;
  std::int64_t most = 0;
  for (const auto& [person, count] : counts) {
    values.push_back(count);
    total += count;
    most = std::max(most, count);
  }
  Json top = Json::array();
  Json without = Json::array();
  for (const auto& [person, count] : counts) {
    if (count == 0) without.push_back(person);
    if (total > 0 && count == most) top.push_back(person);
  }
  return {{"gini", total > 0 ? Json(rounded(gini(values), 4)) : Json()},
          {"top_share", total > 0 ? Json(rounded(static_cast<double>(most) / static_cast<double>(total), 4)) : Json()},
          {"top", std::move(top)},
          {"without", std::move(without)},
          {"total", total},
          {"counts", counts}};
}

Json course_table(const std::vector<CourseTeam>& teams, const CourseBoxes& boxes, const CourseSettings& settings,
                  const PersonOf& person_of) {
  const std::vector<std::string> titles =
      boxes.kind == BoxKind::Milestones ? milestone_titles(teams) : std::vector<std::string>{};
  const Json box_names = box_list(boxes, titles);
  Json rows = Json::array();
  Json team_list = Json::array();
  for (const CourseTeam& team : teams) {
    team_list.push_back({{"project_id", team.project_id}, {"project_name", team.name}, {"members", team.members}});
    if (boxes.kind == BoxKind::WholeHistory) {
      rows.push_back(row_of(team, "Whole history", Span{}, boxes.kind, settings, person_of));
    } else if (boxes.kind == BoxKind::Dates) {
      for (std::size_t b = 0; b < boxes.dates.size(); ++b) {
        rows.push_back(row_of(team, box_names[b]["name"].get<std::string>(),
                              span_of_days(boxes.dates[b].first_day, boxes.dates[b].last_day), boxes.kind, settings,
                              person_of));
      }
    } else {
      for (const std::string& title : titles) {
        rows.push_back(row_of(team, title, milestone_span(team, title), boxes.kind, settings, person_of));
      }
    }
  }
  return {{"times", times_name(boxes.kind)},
          {"boxes", box_names},
          {"settings", settings.to_json()},
          {"teams", std::move(team_list)},
          {"rows", std::move(rows)}};
}

}  // namespace quarvex::course_figures
