#include "Quarvex/Analysers/GitLabAnalyser.hpp"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string_view>

#include "Quarvex/Analysers/IssueTable.hpp"
#include "Quarvex/Analysers/IssueTimes.hpp"
#include "Quarvex/Platform/MemoryPages.hpp"
#include "Quarvex/Utils/EventLogName.hpp"
#include "Quarvex/Utils/JsonReader.hpp"
#include "Quarvex/Utils/StatisticNumbers.hpp"
#include "Quarvex/Utils/TimeStringParser.hpp"
#include "Quarvex/Utils/Mentions.hpp"
#include "Quarvex/Utils/UserIssueStatisitcHelper.hpp"

namespace quarvex {
namespace {

namespace tsp = TimeStringParser;

// Top-level keys that every analysis reads.
const char* const kEventLogKeys[] = {"_issue_statistics",     "_project_commits", "_merge_requests_total",
                                     "_merge_requests_merged", "_number_of_labels", "_milestone_statistics",
                                     "_user_events_statistic", "_issues",           "_members",
                                     "_branch_info"};

// What the analysis reads of an event log; the rest (titles, labels, note ids, keys of newer
// versions) is checked as JSON but not kept, which roughly halves the memory a large log takes.
// A key the analysis starts to read must be named here.
const JsonShape& event_log_shape() {
  static const JsonShape shape{{
      {"_issue_statistics", {}},
      {"_project_commits", {}},
      {"_merge_requests_total", {}},
      {"_merge_requests_merged", {}},
      {"_number_of_labels", {}},
      {"_milestone_statistics", {}},
      {"_user_events_statistic", {}},
      {"_issues",
       {{{"_general_info",
          {{{"_creation_time", {}}, {"_update_time", {}}, {"_closing_time", {}}, {"_description", {}},
            {"_notes_count", {}}, {"_has_tasks", {}}, {"_total_tasks", {}}, {"_completed_tasks", {}},
            {"_participants", {}}, {"_assigne", {}}, {"_milestone_assigned", {}}}}},
         {"_issue_notes", {{{"_timestamp", {}}, {"_activity", {}}, {"_content", {}}}}}}}},
      {"_members", {}},
      {"_branch_info", {}},
  }};
  return shape;
}

std::string text_at(const Json& object, std::string_view key) { return object.at(key).get<std::string>(); }

using IssueField = EventLogIssues::Field;

std::string id_text(const Json& id) {
  if (id.is_number_integer()) return id.dump();
  if (id.is_string()) {
    const auto text = id.get<std::string>();
    if (!text.empty() && text.find_first_not_of("0123456789") == std::string::npos) return text;
  }
  throw CommandError("Not a GitLab id: " + id.dump());
}

struct TimeBox {
  std::string from_val;
  std::string to_val;
};

// Both bounds must be GitLab timestamps; checked before anything is asked or read.
TimeBox time_box(const Json& box) {
  if (!box.is_object()) throw CommandError("A time box must be an object with \"fromVal\" and \"toVal\": " + box.dump());
  TimeBox result;
  for (const char* key : {"fromVal", "toVal"}) {
    if (!box.contains(key) || !box[key].is_string()) {
      throw CommandError(std::string("Time box without a text \"") + key + "\": " + box.dump());
    }
    tsp::format_time_string(box[key].get<std::string>());
  }
  result.from_val = box["fromVal"].get<std::string>();
  result.to_val = box["toVal"].get<std::string>();
  return result;
}

std::vector<TimeBox> time_boxes(const Json& times) {
  if (!times.is_array()) throw CommandError("Time boxes must be a list: " + times.dump());
  std::vector<TimeBox> boxes;
  for (const auto& box : times) boxes.push_back(time_box(box));
  return boxes;
}

struct ProjectInfo {
  std::string url;
  std::string project_id;
  std::string token;
};

// Python-style divmod: the remainder takes the divisor's sign.
std::pair<double, double> floor_divmod(double value, double divisor) {
  double mod = std::fmod(value, divisor);
  double div = (value - mod) / divisor;
  if (mod != 0.0) {
    if ((divisor < 0) != (mod < 0)) {
      mod += divisor;
      div -= 1.0;
    }
  } else {
    mod = std::copysign(0.0, divisor);
  }
  double floor_div = 0.0;
  if (div != 0.0) {
    floor_div = std::floor(div);
    if (div - floor_div > 0.5) floor_div += 1.0;
  } else {
    floor_div = std::copysign(0.0, value / divisor);
  }
  return {floor_div, mod};
}

std::string unit_text(double amount, const char* unit) {
  char text[64];
  std::snprintf(text, sizeof text, "%.1f %s", amount, unit);
  return text;
}

std::int64_t code_points(const std::string& text) {
  std::int64_t count = 0;
  for (unsigned char byte : text) count += (byte & 0xC0) != 0x80;
  return count;
}

std::int64_t count_or_zero(const Json& value) { return value.is_null() ? 0 : value.get<std::int64_t>(); }

// Declared before an event log, so that the log is freed first: its many small allocations then go
// back to the system instead of staying with the process.
struct HeapGivenBack {
  HeapGivenBack() = default;
  HeapGivenBack(const HeapGivenBack&) = delete;
  HeapGivenBack& operator=(const HeapGivenBack&) = delete;
  ~HeapGivenBack() { release_free_heap_memory(); }
};

// The stored lists a time box cuts, and the date that places an element in a box.
struct CutList {
  const char* key;
  tsp::WrittenDate (*date_of)(const Json& element);
};

const CutList kCutLists[] = {
    {"_issues",
     [](const Json& issue) {
       return tsp::written_date_of_stored_time(text_at(issue.at("_general_info"), "_update_time"));
     }},
    {"_user_events_statistic", [](const Json& event) { return tsp::written_date_of_timestamp(text_at(event, "_timestamp")); }},
    {"_milestone_statistics",
     [](const Json& milestone) { return tsp::written_date_of_timestamp(text_at(milestone, "_updated_at")); }}};

std::size_t index_of(const CutList& list) { return static_cast<std::size_t>(&list - kCutLists); }

const CutList* cut_list_of(const std::string& key) {
  for (const auto& list : kCutLists) {
    if (key == list.key) return &list;
  }
  return nullptr;
}

// Calendar dates as written, both bounds inclusive.
struct BoxDates {
  tsp::WrittenDate from;
  tsp::WrittenDate to;
  BoxDates(const std::string& from_val, const std::string& to_val)
      : from(tsp::written_date_of_timestamp(from_val)), to(tsp::written_date_of_timestamp(to_val)) {}
  bool holds(const tsp::WrittenDate& date) const { return from <= date && date <= to; }
};

// An event log as one time box sees it. The box's elements are moved out of the log, not copied,
// and moved back when the view ends, so one read of the log serves any number of boxes; the
// elements' dates are read by the first box and kept in the log for the others.
class TimeBoxView {
 public:
  TimeBoxView(GitLabAnalyser::EventLog& log, const TimeBox& box) : log_(log.data) {
    if (log.element_dates.empty()) log.element_dates = element_dates(log.data);
    const BoxDates bounds(box.from_val, box.to_val);
    for (const auto& list : kCutLists) {
      const auto& dates = log.element_dates[index_of(list)];
      for (std::size_t i = 0; i < dates.size(); ++i) {
        if (bounds.holds(dates[i])) picked_[index_of(list)].push_back(i);
      }
    }
    view_ = Json::object();
    // At its final size before the first member: growing an ordered object copies its members.
    auto& members = view_.get_ref<Json::object_t&>();
    members.reserve(log_.size());
    for (auto entry = log_.begin(); entry != log_.end(); ++entry) {
      const CutList* list = cut_list_of(entry.key());
      if (!list) {
        members.emplace(entry.key(), std::move(entry.value()));
        continue;
      }
      const auto& picked = picked_[index_of(*list)];
      Json elements = Json::array();
      elements.get_ref<Json::array_t&>().reserve(picked.size());
      for (std::size_t i : picked) elements.push_back(std::move(entry.value()[i]));
      members.emplace(entry.key(), std::move(elements));
    }
  }
  ~TimeBoxView() {
    for (auto entry = log_.begin(); entry != log_.end(); ++entry) {
      Json& lent = view_[entry.key()];
      const CutList* list = cut_list_of(entry.key());
      if (!list) {
        entry.value() = std::move(lent);
        continue;
      }
      const auto& picked = picked_[index_of(*list)];
      for (std::size_t j = 0; j < picked.size(); ++j) entry.value()[picked[j]] = std::move(lent[j]);
    }
  }
  TimeBoxView(const TimeBoxView&) = delete;
  TimeBoxView& operator=(const TimeBoxView&) = delete;

  const Json& data() const { return view_; }

 private:
  // Everything that can fail (a missing time, a list that is none) is read here, before anything moves.
  static std::vector<std::vector<tsp::WrittenDate>> element_dates(const Json& data) {
    std::vector<std::vector<tsp::WrittenDate>> dates(std::size(kCutLists));
    for (const auto& list : kCutLists) {
      for (const auto& element : data.at(list.key).get_ref<const Json::array_t&>()) {
        dates[index_of(list)].push_back(list.date_of(element));
      }
    }
    return dates;
  }

  Json& log_;
  Json view_;
  std::vector<std::size_t> picked_[std::size(kCutLists)];
};

}  // namespace

GitLabAnalyser::GitLabAnalyser()
    : api_(ApiConnectionService::get_instance()), checkout_(RepoCheckoutHelper::get_instance()) {}

// ---- Time, assignment and milestones ----

ProjectTimeStatistic GitLabAnalyser::get_time_statistics(const std::string& project_name, const EventLogIssues& issues) {
  const auto assignment = assignment_time_analysis(issues);
  const auto closing = closing_time_analysis(issues);
  return ProjectTimeStatistic(project_name, closing.median_time(), closing.mean_time(), assignment.median_time(),
                              assignment.mean_time());
}

TimeAnalysisResults GitLabAnalyser::closing_time_analysis(const EventLogIssues& issues) {
  std::vector<double> durations;
  for (const auto& issue : issues) {
    if (const auto seconds = issue_times::seconds_to_close(issue)) durations.push_back(*seconds);
  }
  return create_time_info_object(durations);
}

TimeAnalysisResults GitLabAnalyser::assignment_time_analysis(const EventLogIssues& issues) {
  std::vector<double> durations;
  for (const auto& issue : issues) {
    if (const auto seconds = issue_times::seconds_to_first_assignment(issue)) durations.push_back(*seconds);
  }
  return create_time_info_object(durations);
}

TimeAnalysisResults GitLabAnalyser::create_time_info_object(const std::vector<double>& durations) {
  if (durations.empty()) return TimeAnalysisResults();
  return TimeAnalysisResults(make_time_string(median_of(durations)), make_time_string(mean_of(durations)));
}

std::string GitLabAnalyser::make_time_string(double seconds) {
  const double ms = seconds * 1000;
  auto [s, r] = floor_divmod(ms, 1000);
  auto [m, s_rest] = floor_divmod(s, 60);
  auto [h, m_rest] = floor_divmod(m, 60);
  auto [d, h_rest] = floor_divmod(h, 24);
  const double sec = s_rest + r / 1000;
  if (d != 0) return unit_text(d, "day(s)");
  if (h_rest != 0) return unit_text(h_rest, "hour(s)");
  if (m_rest != 0) return unit_text(m_rest, "minute(s)");
  if (sec != 0) {
    char text[64];
    std::snprintf(text, sizeof text, "%.0f second(s)", std::nearbyint(sec));
    return text;
  }
  return "~ 1 second";
}

AssignmentStatisticsModel GitLabAnalyser::assignment_analysis(const EventLogIssues& issues) {
  std::int64_t still_assigned = 0;
  std::int64_t were_assigned = 0;
  std::int64_t were_unassigned = 0;
  for (const auto& issue : issues) {
    if (issue_times::has_assignee(issue)) {
      ++still_assigned;
      ++were_assigned;
      continue;
    }
    for (const auto& note : issue.notes()) {
      const std::string& activity = stored_text(note.at(EventLogIssues::kNoteActivity));
      if (activity == "assigned to") {
        ++were_assigned;
        break;
      }
      if (activity == "unassigned") {
        ++were_assigned;
        ++were_unassigned;
        break;
      }
    }
  }
  const auto total = static_cast<std::int64_t>(issues.size());
  return AssignmentStatisticsModel(still_assigned, were_assigned, were_unassigned, total - were_assigned);
}

std::int64_t GitLabAnalyser::milestone_assignment_analysis(const EventLogIssues& issues) {
  std::int64_t count = 0;
  for (const auto& issue : issues) count += issue.field(IssueField::milestone_assigned).get<bool>();
  return count;
}

MilestoneAnalysisModel GitLabAnalyser::get_milestone_statistics(const Json& milestones) {
  if (milestones.empty()) return MilestoneAnalysisModel();
  std::int64_t active = 0, closed = 0, with_start = 0, without_start = 0, with_end = 0, without_end = 0;
  std::vector<std::int64_t> assigned_issues;
  for (const auto& milestone : milestones) {
    (text_at(milestone, "_state") == "active" ? active : closed) += 1;
    (milestone.at("_start_date").is_null() ? without_start : with_start) += 1;
    (milestone.at("_due_date").is_null() ? without_end : with_end) += 1;
    assigned_issues.push_back(milestone.at("_assigend_issues").get<std::int64_t>());
  }
  return MilestoneAnalysisModel(static_cast<std::int64_t>(milestones.size()), active, closed, with_start, with_end,
                                without_start, without_end, mean_of_counts(assigned_issues),
                                median_of_counts(assigned_issues));
}

// ---- Participation, user events and branches ----

IssueParticipationStatictic GitLabAnalyser::issue_participation_analysis(const EventLogIssues& issues) {
  std::vector<NameValueEntry> entries;
  std::vector<std::int64_t> per_issue;
  for (const auto& issue : issues) {
    const Json& participants = issue.field(IssueField::participants);
    per_issue.push_back(static_cast<std::int64_t>(participants.size()));
    for (const auto& participant : participants) {
      const auto name = participant.get<std::string>();
      auto entry = std::find_if(entries.begin(), entries.end(), [&](const NameValueEntry& e) { return e.name() == name; });
      if (entry == entries.end()) {
        entries.emplace_back(name, 1);
      } else {
        entry->value() = entry->value().get<std::int64_t>() + 1;
      }
    }
  }
  std::stable_sort(entries.begin(), entries.end(),
                   [](const NameValueEntry& a, const NameValueEntry& b) { return a.name() < b.name(); });
  return IssueParticipationStatictic(entries, median_of_counts(per_issue), mean_of_counts(per_issue));
}

IssueUserEventStatisticModel GitLabAnalyser::issue_user_event_analysis(const Json& data, const Json& commits) {
  ProjectMembersCollector members;
  return issue_user_event_analysis(data, commits, members);
}

IssueUserEventStatisticModel GitLabAnalyser::issue_user_event_analysis(const Json& data, const Json& commits,
                                                                       ProjectMembersCollector& members) {
  return issue_user_event_analysis(data.at("_user_events_statistic"), data.at("_issues"), commits, members);
}

IssueUserEventStatisticModel GitLabAnalyser::issue_user_event_analysis(const Json& events, const EventLogIssues& issues,
                                                                       const Json& commits,
                                                                       ProjectMembersCollector& members) {
  UserIssueStatisitcHelper helper;
  std::set<std::string> known;
  auto make_known = [&](const std::string& name) {
    if (known.insert(name).second) helper.add_user(name);
  };

  for (const auto& event : events) {
    const Json& target = event.at("_target_type");
    const std::string target_type = target.is_string() ? target.get<std::string>() : std::string();
    const std::string action = text_at(event, "_action_name");
    const bool on_note = target_type == "Note" || target_type == "DiscussionNote";
    if (target_type == "Issue" || (on_note && event.at("_noteable_type") == "Issue")) {
      const std::string author = text_at(event, "_author");
      make_known(author);
      helper.increment_open_closed_comment_for_user(author, action);
    }
    if (!on_note && action == "pushed to") make_known(text_at(event, "_author"));
  }

  for (const auto& issue : issues) {
    const bool assigned = issue_times::has_assignee(issue);
    const Json& notes = issue.notes();
    bool first_assignment = true;
    for (std::size_t i = 0; i < notes.size(); ++i) {
      const Json& note = notes[i];
      const std::string& activity = stored_text(note.at(EventLogIssues::kNoteActivity));
      for (const auto& mention : find_mentions(stored_text(note.at(EventLogIssues::kNoteContent)))) {
        const auto member = members.find_username(mention.substr(1));
        if (member) make_known(*member);
        if (!assigned && !member) continue;
        // A mention of no member still moves the flag, but credits nobody.
        auto credit = [&](const char* what) {
          if (member) helper.increment_assignment_mentioned_for_user(*member, what);
        };
        if (activity == "unassigned") {
          if (first_assignment) {
            credit("was assigned");
            first_assignment = false;
          }
          credit("was unassigned");
        } else if (activity == "assigned to") {
          first_assignment = false;
          credit("was assigned");
        } else if (activity == "commented on") {
          credit("was mentioned");
        }
      }
      if (assigned && i + 1 == notes.size() && first_assignment) {
        helper.increment_assignment_mentioned_for_user(text_at(issue.field(IssueField::assignee), "name"), "was assigned");
      }
    }
  }

  for (const auto& commit : commits) {
    const std::string author = text_at(commit, "author_name");
    make_known(author);
    helper.increment_pushed_commit_for_user(author, "committed");
  }

  auto statistics = helper.get_user_statistics();
  return IssueUserEventStatisticModel(statistics.statistic_open_closed_comment(),
                                      statistics.statistic_pushed_commit(),
                                      statistics.statistic_assignment_mentioned(), members.get_others_found());
}

std::vector<UserBranchEntry> GitLabAnalyser::user_branch_commit_analysis(const Json& events) {
  UserBranchCommitHelper helper;
  return user_branch_commit_analysis(events, helper);
}

std::vector<UserBranchEntry> GitLabAnalyser::user_branch_commit_analysis(const Json& events,
                                                                         UserBranchCommitHelper& helper) {
  std::set<std::string> users;
  for (const auto& event : events) {
    const std::string action = text_at(event, "_action_name");
    if (action != "pushed to" && action != "pushed new") continue;
    const std::string author = text_at(event, "_author");
    if (users.insert(author).second) helper.add_user(author);
    const Json& branch = event.at("_branch");
    helper.increment_commit_on_branch_for_user(
        author, branch.is_null() ? std::nullopt : std::optional<std::string>(branch.get<std::string>()),
        count_or_zero(event.at("_commit_count")));
  }
  return helper.get_user_statistics();
}

BranchStatisticsModel GitLabAnalyser::branch_analysis(const Json& branches) {
  std::optional<std::string> default_branch;
  std::int64_t default_commits = 0;
  std::int64_t merged = 0;
  std::string max_branch;
  std::int64_t max_commits = 0;
  std::string latest_branch;
  std::int64_t latest_commits = 0;
  std::optional<std::string> latest_time;
  bool first = true;
  for (const auto& branch : branches) {
    const std::string name = text_at(branch, "_name");
    const std::int64_t commits = branch.at("_commits").get<std::int64_t>();
    const Json& updated = branch.at("_last_updated");
    const std::optional<std::string> last_updated =
        updated.is_null() ? std::nullopt : std::optional<std::string>(updated.get<std::string>());
    auto make_latest = [&] {
      latest_time = last_updated;
      latest_commits = commits;
      latest_branch = name;
    };
    if (first) {
      make_latest();
      first = false;
    }
    if (branch.at("_default").get<bool>()) {
      default_branch = name;
      default_commits = commits;
    }
    if (branch.at("_merged") == true) ++merged;
    if (commits > max_commits) {
      max_branch = name;
      max_commits = commits;
    }
    if (last_updated && (!latest_time || tsp::is_more_current(*last_updated, *latest_time))) make_latest();
  }
  BranchStatisticsModel statistics(static_cast<std::int64_t>(branches.size()), default_branch, default_commits,
                                   merged, max_branch, max_commits, latest_branch, latest_commits);
  auto& checkout = RepoCheckoutHelper::get_instance();
  const std::string& type = checkout.get_selected_branch_analysis_type();
  if (type == "most") {
    checkout.set_brach_to_analyse(statistics.max_commits_branch());
  } else if (type == "latest") {
    checkout.set_brach_to_analyse(statistics.latest_commits_branch());
  } else if (type == "default") {
    checkout.set_brach_to_analyse(statistics.default_branch());
  }
  return statistics;
}

// ---- Project-wide and feature figures ----

GeneralProjectStatistic GitLabAnalyser::get_general_project_statistics(
    const std::string& project_name, const EventLogIssues& issues, const Json& issue_statistics,
    const TaskStatistics& task_statistics, std::int64_t issues_with_comments,
    const IssueUserEventStatisticModel& user_event_statistic, const Json& members,
    const BranchStatisticsModel& branch_statistics, const std::vector<UserBranchEntry>& user_branch_commits) {
  const auto descriptions = description_analysis(issues);
  const auto assignment = assignment_analysis(issues);
  const auto participation = issue_participation_analysis(issues);
  const auto with_milestone = milestone_assignment_analysis(issues);
  return GeneralProjectStatistic(
      project_name, issue_statistics.at("all").get<std::int64_t>(), issue_statistics.at("opened").get<std::int64_t>(),
      issue_statistics.at("closed").get<std::int64_t>(), task_statistics.issues_with_tasks(), members,
      user_event_statistic.other_users_found(), issues_with_comments, descriptions.descr_count(),
      assignment.are_still_assigned(), assignment.were_assigned(), assignment.never_assigned(), 0,
      descriptions.avg_descr(), with_milestone, participation.user_participation(),
      participation.median_participation(), participation.mean_participation(),
      user_event_statistic.statistic_open_closed_comment(), user_event_statistic.statistic_pushed_commit(),
      user_event_statistic.statistic_assignment_mentioned(), branch_statistics, user_branch_commits);
}

ProjectFeatureStatistic GitLabAnalyser::get_used_features_statistic(
    const std::string& project_name, const EventLogIssues& issues, std::int64_t merge_requests,
    std::int64_t merge_requests_merged, std::int64_t labels, const TaskStatistics& task_statistics,
    std::int64_t commits, std::int64_t comments) {
  std::int64_t time_spent = 0, changed_estimate = 0, commit_referencing = 0, cross_referencing = 0;
  for (const auto& issue : issues) {
    for (const auto& note : issue.notes()) {
      const std::string& activity = stored_text(note.at(EventLogIssues::kNoteActivity));
      std::int64_t* counter = activity == "time spent"              ? &time_spent
                              : activity == "changed time estimate" ? &changed_estimate
                              : activity == "mentioned in commit"   ? &commit_referencing
                              : activity == "mentioned in issue"    ? &cross_referencing
                                                                    : nullptr;
      if (counter) {
        ++*counter;
        break;
      }
    }
  }
  return ProjectFeatureStatistic(project_name, task_statistics.total_tasks(), task_statistics.completed_tasks(),
                                 time_spent, changed_estimate, commits, commit_referencing, cross_referencing,
                                 merge_requests, merge_requests_merged, labels, comments);
}

DescriptionInformation GitLabAnalyser::description_analysis(const EventLogIssues& issues) {
  std::int64_t count = 0;
  std::int64_t total_length = 0;
  for (const auto& issue : issues) {
    const Json& description = issue.field(IssueField::description);
    if (description.is_null()) continue;
    const std::string& text = stored_text(description);
    if (text.empty()) continue;
    ++count;
    total_length += code_points(text);
  }
  const double average = static_cast<double>(total_length) / static_cast<double>(issues.size());
  return DescriptionInformation(count, round_to_two_decimals(average));
}

NotesInformation GitLabAnalyser::comments_analysis(const EventLogIssues& issues) {
  std::int64_t total = 0;
  std::int64_t with_comments = 0;
  for (const auto& issue : issues) {
    const auto notes = issue.field(IssueField::notes_count).get<std::int64_t>();
    if (notes == 0) continue;
    ++with_comments;
    total += notes;
  }
  return NotesInformation(total, with_comments);
}

TaskStatistics GitLabAnalyser::get_tasks_statistics(const EventLogIssues& issues) {
  std::int64_t with_tasks = 0, total = 0, completed = 0;
  for (const auto& issue : issues) {
    if (!issue.field(IssueField::has_tasks).get<bool>()) continue;
    ++with_tasks;
    total += issue.field(IssueField::total_tasks).get<std::int64_t>();
    completed += issue.field(IssueField::completed_tasks).get<std::int64_t>();
  }
  return TaskStatistics(with_tasks, total, completed);
}

// ---- Driver ----

std::string GitLabAnalyser::event_log_path(const std::string& project_name, const std::string& p_id) const {
  return event_log_dir_ + event_log_base_name(project_name, p_id) + ".json";
}

namespace {

Json read_event_log_file(const std::string& path, const JsonShape& shape) {
  std::optional<Json> data;
  try {
    data = JsonReader::read_file(path, shape);
  } catch (const JsonSyntaxError& e) {
    throw EventLogError("Event log " + path + " is not JSON: " + e.what());
  } catch (const JsonTooDeepError& e) {
    throw EventLogError("Event log " + path + " " + e.what());
  }
  if (!data) throw EventLogError("Cannot read event log " + path);
  return std::move(*data);
}

}  // namespace

Json GitLabAnalyser::load_project_data_file(const std::string& path) { return read_event_log_file(path, event_log_shape()); }

GitLabAnalyser::EventLog GitLabAnalyser::load_event_log(const std::string& p_id, const std::string& project_name) const {
  EventLog log{event_log_path(project_name, p_id), Json(), {}, project_name, {}};
  if (!std::filesystem::is_regular_file(log.path)) {
    throw EventLogError("No event log " + log.path + " for project " + p_id +
                        ": the project must be mined first, under its current name \"" + project_name + "\"");
  }
  log.data = load_project_data_file(log.path);
  if (!log.data.is_object()) throw EventLogError("Event log " + log.path + " is not a JSON object");
  for (const char* key : kEventLogKeys) {
    if (!log.data.contains(key)) throw EventLogError("Event log " + log.path + " lacks the key \"" + key + "\"");
  }
  return log;
}

Json& GitLabAnalyser::get_data_within_time_box(Json& data, const std::string& from_val, const std::string& to_val) {
  std::optional<BoxDates> bounds;  // read at the first element, as each check read them
  for (const auto& list : kCutLists) {
    std::erase_if(data.at(list.key).get_ref<Json::array_t&>(), [&](const Json& element) {
      if (!bounds) bounds.emplace(from_val, to_val);
      return !bounds->holds(list.date_of(element));
    });
  }
  return data;
}

std::string GitLabAnalyser::switch_to_project(const std::string& p_id) {
  api_.set_project_id(p_id);
  return api_.get_project_name_of_project_id(p_id);
}

ProjectStatisticsResultsContainer GitLabAnalyser::perform_issue_analysis_for_project(const std::string& p_id) {
  const std::string name = switch_to_project(p_id);
  const HeapGivenBack given_back;
  auto log = load_event_log(p_id, name);
  try {
    return run_analysis(log.data, name);
  } catch (const Json::exception& e) {
    throw EventLogError("Event log " + log.path + " has a missing or unusable value: " + e.what());
  }
}

ProjectStatisticsResultsContainer GitLabAnalyser::perform_time_boxed_issue_analysis_for_project(const std::string& p_id,
                                                                                                const Json& times) {
  const HeapGivenBack given_back;
  std::optional<EventLog> log;
  return perform_time_boxed_issue_analysis_for_project(p_id, times, log);
}

ProjectStatisticsResultsContainer GitLabAnalyser::perform_time_boxed_issue_analysis_for_project(
    const std::string& p_id, const Json& times, std::optional<EventLog>& kept) {
  const TimeBox box = time_box(times);
  if (kept) {
    api_.set_project_id(p_id);
  } else {
    kept = load_event_log(p_id, switch_to_project(p_id));
  }
  try {
    const TimeBoxView view(*kept, box);
    return run_time_timeboxed_analysis(view.data(), kept->project_name, box.from_val, box.to_val, kept->server);
  } catch (const Json::exception& e) {
    throw EventLogError("Event log " + kept->path + " has a missing or unusable value: " + e.what());
  }
}

std::int64_t GitLabAnalyser::commits_on_selected_branch(const std::string* from_val, const std::string* to_val) {
  const auto& branch = checkout_.get_selected_branch_name();
  // No branch to count (no branches, or none with commits): nothing to ask.
  if (!branch || branch->empty()) return 0;
  // The stored name ("%23" for '#'); the client asks about the real one.
  if (from_val) return api_.get_timeboxed_commits_on_branch(*branch, *from_val, *to_val);
  return api_.get_commits_on_branch(*branch);
}

ProjectStatisticsResultsContainer GitLabAnalyser::run_analysis(const Json& data, const std::string& p_name) {
  const auto branches = branch_analysis(data.at("_branch_info"));
  const std::int64_t commit_count = commits_on_selected_branch(nullptr, nullptr);
  return collect_statistics_information(data, p_name, data.at("_issue_statistics"), commit_count,
                                        data.at("_project_commits"), data.at("_merge_requests_total").get<std::int64_t>(),
                                        data.at("_merge_requests_merged").get<std::int64_t>(), data.at("_members"),
                                        branches);
}

ProjectStatisticsResultsContainer GitLabAnalyser::run_time_timeboxed_analysis(const Json& data,
                                                                              const std::string& p_name,
                                                                              const std::string& from_val,
                                                                              const std::string& to_val,
                                                                              ServerLists& server) {
  const auto branches = branch_analysis(data.at("_branch_info"));
  const std::int64_t commit_count = commits_on_selected_branch(&from_val, &to_val);
  const Json issue_statistics = api_.get_current_project_issue_timeboxed_statistics(from_val, to_val);
  const Json commits = api_.get_timeboxed_current_project_commits(from_val, to_val);
  const auto merge_requests = api_.get_number_of_current_project_timeboxed_merge_requests(from_val, to_val);
  const auto merged = api_.get_number_of_current_project_timeboxed_merged_merge_requests(from_val, to_val);
  return collect_statistics_information(data, p_name, issue_statistics, commit_count, commits, merge_requests, merged,
                                        data.at("_members"), branches, server);
}

ProjectStatisticsResultsContainer GitLabAnalyser::collect_statistics_information(
    const Json& data, const std::string& p_name, const Json& issue_statistics, std::int64_t commit_count,
    const Json& commits, std::int64_t merge_requests_total, std::int64_t merge_requests_merged, const Json& members,
    const BranchStatisticsModel& branch_statistics) {
  ServerLists server;
  return collect_statistics_information(data, p_name, issue_statistics, commit_count, commits, merge_requests_total,
                                        merge_requests_merged, members, branch_statistics, server);
}

ProjectStatisticsResultsContainer GitLabAnalyser::collect_statistics_information(
    const Json& data, const std::string& p_name, const Json& issue_statistics, std::int64_t commit_count,
    const Json& commits, std::int64_t merge_requests_total, std::int64_t merge_requests_merged, const Json& members,
    const BranchStatisticsModel& branch_statistics, ServerLists& server) {
  const Json& stored_issues = data.at("_issues");
  const Json& milestones = data.at("_milestone_statistics");
  const auto labels = data.at("_number_of_labels").get<std::int64_t>();
  const Json& events = data.at("_user_events_statistic");
  if (stored_issues.empty()) {
    const AllGeneralProjectInformation raw{GeneralProjectStatistic(p_name), ProjectTimeStatistic(p_name),
                                           ProjectFeatureStatistic(p_name), milestones, std::nullopt};
    auto visual = visualiser_.prepare_statistics_for_project_info_visualisation(
        GeneralProjectStatistic(), ProjectTimeStatistic(), ProjectFeatureStatistic(), MilestoneAnalysisModel());
    return ProjectStatisticsResultsContainer(to_payload(raw), to_payload(visual));
  }
  const EventLogIssues issues(stored_issues);
  const auto notes = comments_analysis(issues);
  const auto tasks = get_tasks_statistics(issues);
  if (!server.members) server.members = api_.get_project_members();
  ProjectMembersCollector member_names(*server.members);
  const auto user_events = issue_user_event_analysis(events, issues, commits, member_names);
  if (!server.branches) server.branches = api_.get_branch_info_of_current_project();
  UserBranchCommitHelper branch_columns(*server.branches);
  const auto user_branches = user_branch_commit_analysis(events, branch_columns);
  auto general = get_general_project_statistics(p_name, issues, issue_statistics, tasks, notes.issues_with_comments(),
                                                user_events, members, branch_statistics, user_branches);
  auto time = get_time_statistics(p_name, issues);
  auto milestone_statistics = get_milestone_statistics(milestones);
  auto features = get_used_features_statistic(p_name, issues, merge_requests_total, merge_requests_merged, labels,
                                              tasks, commit_count, notes.total_comments());
  AllGeneralProjectInformation raw(general, time, features, milestones, milestone_statistics);
  auto visual = visualiser_.prepare_statistics_for_project_info_visualisation(general, time, features,
                                                                              milestone_statistics);
  return ProjectStatisticsResultsContainer(to_payload(raw), to_payload(visual));
}

Json GitLabAnalyser::issue_table(const std::string& p_id) {
  api_.set_project_id(p_id);
  const Json project = api_.get_content_json(api_.base_project_url());
  if (!project.is_object() || !project.contains("name") || !project["name"].is_string()) {
    throw GitLabError("The server's answer about project " + p_id + " names no project");
  }
  const std::string name = project["name"].get<std::string>();
  IssueAddresses addresses{api_.gl_home_url(), std::nullopt};
  if (const auto path = project.find("path_with_namespace"); path != project.end() && path->is_string()) {
    addresses.project_path = path->get<std::string>();
  }
  const std::string path = event_log_path(name, p_id);
  if (!std::filesystem::is_regular_file(path)) {
    throw EventLogError("Project \"" + name + "\" (id " + p_id + ") has not been mined yet: mine it first, then " +
                        "open its issues (no event log " + path + ")");
  }
  const HeapGivenBack given_back;
  const Json data = read_event_log_file(path, IssueTable::event_log_shape());
  if (!data.is_object() || !data.contains("_issues")) {
    throw EventLogError("Event log " + path + " holds no issue list \"_issues\"");
  }
  try {
    return {{"project_id", std::stoll(p_id)}, {"project_name", name}, {"rows", IssueTable::rows(data, addresses)}};
  } catch (const Json::exception& e) {
    throw EventLogError("Event log " + path + " has a missing or unusable value: " + e.what());
  } catch (const TimeFormatError& e) {
    throw EventLogError("Event log " + path + " has an unusable time: " + e.what());
  }
}

// ---- Scopes ----

std::vector<std::string> GitLabAnalyser::group_project_ids(const Json& g_id) {
  std::vector<std::string> ids;
  for (std::int64_t id : api_.get_all_project_ids_of_group(id_text(g_id))) ids.push_back(std::to_string(id));
  return ids;
}

void GitLabAnalyser::switch_server(const std::string& url, const std::string& token) {
  api_.set_gitlab_url(url);
  api_.set_token(token);
}

namespace {

// Checked whole before the first project is analysed, tokens included.
std::vector<ProjectInfo> project_infos_of(const Json& project_infos, const GitLabTokenHelper& tokens) {
  if (!project_infos.is_array()) throw CommandError("Project infos must be a list: " + project_infos.dump());
  std::vector<ProjectInfo> infos;
  for (const auto& info : project_infos) {
    if (!info.is_object() || !info.contains("url") || !info["url"].is_string() || !info.contains("projectId")) {
      throw CommandError("A project info needs a text \"url\" and a \"projectId\": " + info.dump());
    }
    const auto url = info["url"].get<std::string>();
    infos.push_back({url, id_text(info["projectId"]), tokens.get_token_for_url(url)});
  }
  return infos;
}

void append(GitLabAnalyser::Payloads& lists, const ProjectStatisticsResultsContainer& container) {
  lists.first.push_back(container.json_stat_raw());
  lists.second.push_back(container.json_stat_visual());
}

GitLabAnalyser::Payloads empty_lists() { return {Json::array(), Json::array()}; }

// One empty project list per time box, filled project by project.
GitLabAnalyser::Payloads lists_per_box(std::size_t boxes) {
  auto lists = empty_lists();
  for (std::size_t b = 0; b < boxes; ++b) {
    lists.first.push_back(Json::array());
    lists.second.push_back(Json::array());
  }
  return lists;
}

void append_to_box(GitLabAnalyser::Payloads& boxes, std::size_t box, const ProjectStatisticsResultsContainer& container) {
  boxes.first[box].push_back(container.json_stat_raw());
  boxes.second[box].push_back(container.json_stat_visual());
}

}  // namespace

GitLabAnalyser::Payloads GitLabAnalyser::get_project_statistics(const Json& p_id) {
  const auto container = perform_issue_analysis_for_project(id_text(p_id));
  return {container.json_stat_raw(), container.json_stat_visual()};
}

GitLabAnalyser::Payloads GitLabAnalyser::get_time_boxed_project_statistics(const Json& p_id, const Json& times) {
  const HeapGivenBack given_back;
  std::optional<EventLog> log;
  return get_time_boxed_project_statistics(p_id, times, log);
}

GitLabAnalyser::Payloads GitLabAnalyser::get_time_boxed_project_statistics(const Json& p_id, const Json& times,
                                                                           std::optional<EventLog>& kept) {
  const std::string id = id_text(p_id);
  time_box(times);
  const auto container = perform_time_boxed_issue_analysis_for_project(id, times, kept);
  return {container.json_stat_raw(), container.json_stat_visual()};
}

GitLabAnalyser::Payloads GitLabAnalyser::get_group_statistics(const Json& g_id) {
  return perform_group_planning_analysis(group_project_ids(g_id));
}

GitLabAnalyser::Payloads GitLabAnalyser::perform_group_planning_analysis(const std::vector<std::string>& ids) {
  auto lists = empty_lists();
  for (const auto& id : ids) append(lists, perform_issue_analysis_for_project(id));
  return lists;
}

GitLabAnalyser::Payloads GitLabAnalyser::get_individual_project_statistics(const Json& project_infos) {
  auto lists = empty_lists();
  for (const auto& info : project_infos_of(project_infos, token_helper_)) {
    switch_server(info.url, info.token);
    append(lists, perform_issue_analysis_for_project(info.project_id));
  }
  return lists;
}

GitLabAnalyser::Payloads GitLabAnalyser::get_timeboxed_group_statistics(const Json& g_id, const Json& times) {
  time_boxes(times);
  return perform_timeboxed_group_planning_analysis_for_project(group_project_ids(g_id), times);
}

GitLabAnalyser::Payloads GitLabAnalyser::perform_timeboxed_group_planning_analysis_for_project(
    const std::vector<std::string>& ids, const Json& times) {
  auto boxes = lists_per_box(times.size());
  // Project by project, so each event log is read once and only one is held at a time.
  for (const auto& id : ids) {
    const HeapGivenBack given_back;
    std::optional<EventLog> log;
    for (std::size_t b = 0; b < times.size(); ++b) {
      append_to_box(boxes, b, perform_time_boxed_issue_analysis_for_project(id, times[b], log));
    }
  }
  return boxes;
}

GitLabAnalyser::Payloads GitLabAnalyser::get_timeboxed_individual_projects_statistics(const Json& project_infos,
                                                                                      const Json& times) {
  return perform_timeboxed_individual_projects_planning_analysis_for_project(project_infos, times);
}

GitLabAnalyser::Payloads GitLabAnalyser::perform_timeboxed_individual_projects_planning_analysis_for_project(
    const Json& project_infos, const Json& times) {
  time_boxes(times);
  const auto infos = project_infos_of(project_infos, token_helper_);
  auto boxes = lists_per_box(times.size());
  if (times.empty()) return boxes;
  for (const auto& info : infos) {
    switch_server(info.url, info.token);
    const HeapGivenBack given_back;
    std::optional<EventLog> log;
    for (std::size_t b = 0; b < times.size(); ++b) {
      append_to_box(boxes, b, perform_time_boxed_issue_analysis_for_project(info.project_id, times[b], log));
    }
  }
  return boxes;
}

GitLabAnalyser::Payloads GitLabAnalyser::group_analysis(const Json& g_id) {
  auto lists = get_group_statistics(g_id);
  return {Json::array({std::move(lists.first)}), Json::array({std::move(lists.second)})};
}

GitLabAnalyser::Payloads GitLabAnalyser::time_boxed_group_analysis(const Json& g_id, const Json& times) {
  return get_timeboxed_group_statistics(g_id, times);
}

GitLabAnalyser::Payloads GitLabAnalyser::individual_projects_analysis(const Json& project_infos) {
  auto lists = get_individual_project_statistics(project_infos);
  return {Json::array({std::move(lists.first)}), Json::array({std::move(lists.second)})};
}

GitLabAnalyser::Payloads GitLabAnalyser::time_boxed_individual_projects_analysis(const Json& project_infos,
                                                                                 const Json& times) {
  return get_timeboxed_individual_projects_statistics(project_infos, times);
}

}  // namespace quarvex
