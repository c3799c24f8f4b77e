#include "Quarvex/SampleServer/SampleDataset.hpp"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <optional>
#include <vector>

#include "Quarvex/SampleServer/SampleHistory.hpp"
#include "Quarvex/SampleServer/SamplePeople.hpp"
#include "Quarvex/Utils/CivilCalendar.hpp"

namespace quarvex {
namespace {

constexpr std::int64_t kHour = 3600;
constexpr std::int64_t kDay = 86400;
const std::int64_t kYearStart = sample_epoch(2026, 1, 6);
const std::int64_t kDataEnd = sample_epoch(2026, 12, 18);
// Issues opened from then on saw today's server: state and milestone changes only as resource
// events, no "closed" or "changed milestone" notes.
const std::int64_t kEventsOnlySince = sample_epoch(2026, 7, 1);

struct LabelSpec {
  std::int64_t id;
  const char* name;
  const char* color;
  const char* description;
};

struct MilestoneSpec {
  std::int64_t id;
  const char* title;
  std::optional<std::int64_t> start;
  std::optional<std::int64_t> due;
};

struct SampleGroup {
  std::int64_t id;
  const char* name;
  const char* path;
  const char* description;
};

const SampleGroup kHarborLab{31, "Harbor Lab", kSampleGroupPath, "Tools for the harbour office"};
const SampleGroup kCourse{51, "SE Course 2026", kSampleCourseGroupPath,
                          "Software engineering, autumn 2026: one project per student team"};

struct ProjectSpec {
  std::int64_t id;
  std::string name;
  std::string description;
  int issue_count;
  std::vector<int> members;  // indexes into sample_people()
  std::vector<LabelSpec> labels;
  std::vector<MilestoneSpec> milestones;
  int merge_request_count;
  bool wiki;
  bool workflow = false;  // its issues move through the "workflow::" labels
  const SampleGroup* group = &kHarborLab;
  std::vector<int> workers;  // who does the work, each once per share; empty: every member alike
  std::int64_t start = kYearStart;  // issues are opened from then to eight days before `end`
  std::int64_t end = kDataEnd;
  int rush_percent = 0;  // of a sprint's commits made on its last day (course teams)
};

// The board's stages of the projects with a workflow, apart from their other labels so that the
// random picks among those stay as they were.
const LabelSpec kWorkflowDoing{390, "workflow::doing", "#f0ad4e", "Someone works on it"};
const LabelSpec kWorkflowReview{391, "workflow::review", "#5bc0de", "Waiting for review"};

std::vector<ProjectSpec> project_specs() {
  return {{101,
           "tidepool",
           "Tide tables for small harbours.",
           110,
           {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11},
           {{301, "bug", "#d9534f", "Something does not work"},
            {302, "feature", "#428bca", "New behaviour"},
            {303, "documentation", "#5cb85c", "Guides and reference"},
            {304, "priority::high", "#ff0000", "Needs attention this milestone"},
            {305, "ux", "#9400d3", "How it looks and feels"},
            {306, "performance", "#f0ad4e", "Speed and memory"},
            {307, "triage", "#cccccc", "Not looked at yet"}},
           {{401, "2026 Q1", sample_epoch(2026, 1, 1), sample_epoch(2026, 3, 31)},
            {402, "2026 Q2", sample_epoch(2026, 4, 1), sample_epoch(2026, 6, 30)},
            {403, "2026 Q3", sample_epoch(2026, 7, 1), sample_epoch(2026, 9, 30)},
            {404, "2026 Q4", sample_epoch(2026, 10, 1), sample_epoch(2026, 12, 31)},
            {405, "Backlog", std::nullopt, std::nullopt}},
           34,
           true,
           true},
          {102,
           "beacon",
           "The harbour status board.",
           40,
           {0, 1, 3, 5, 7, 9, 11},
           {{321, "bug", "#d9534f", "Something does not work"},
            {322, "feature", "#428bca", "New behaviour"},
            {323, "design", "#9400d3", "Screens and words"},
            {324, "triage", "#cccccc", "Not looked at yet"}},
           {{421, "Beacon 1.0", std::nullopt, sample_epoch(2026, 6, 30)},
            {422, "Beacon 1.1", sample_epoch(2026, 7, 1), sample_epoch(2026, 11, 30)},
            {423, "Ideas", std::nullopt, std::nullopt}},
           12,
           false}};
}

// Two-week sprints, the same in every team but the last one's due date, which one team forgot.
const char* const kSprintTitles[] = {"Sprint 1", "Sprint 2", "Sprint 3", "Sprint 4"};

std::vector<MilestoneSpec> sprints(std::int64_t first_id, bool last_dated) {
  std::vector<MilestoneSpec> out;
  for (int s = 0; s < 4; ++s) {
    const std::int64_t start = sample_epoch(2026, 9, 7) + s * 14 * kDay;
    const bool dated = s < 3 || last_dated;
    out.push_back({first_id + s + 1, kSprintTitles[s], start, dated ? std::optional(start + 13 * kDay) : std::nullopt});
  }
  return out;
}

// Six student teams, from even to one person doing it all, one rushing at each sprint's end.
std::vector<ProjectSpec> course_specs() {
  struct Team {
    const char* name;
    std::vector<int> members;
    std::vector<int> workers;
    int issues;
    int rush_percent;
  };
  const int tutor = 30;
  const std::vector<Team> teams{{"team-aurora", {12, 13, 14}, {12, 12, 12, 12, 13, 13, 14}, 16, 10},
                                {"team-borealis", {15, 16, 17}, {15, 16, 17}, 18, 5},
                                {"team-cirrus", {18, 19, 20, 21}, {18, 18, 18, 18, 18, 18, 19}, 14, 15},
                                {"team-delta", {22, 23, 24}, {22, 23, 23, 24}, 15, 10},
                                {"team-estuary", {25, 26, 27}, {25, 26, 27}, 16, 70},
                                {"team-fjord", {28, 29}, {28, 29}, 13, 10}};
  std::vector<ProjectSpec> specs;
  for (std::size_t t = 0; t < teams.size(); ++t) {
    const Team& team = teams[t];
    const auto id = static_cast<std::int64_t>(501 + t);
    std::vector<int> members = team.members;
    members.push_back(tutor);
    ProjectSpec spec{id,
                     team.name,
                     "The team project of " + std::string(team.name) + ".",
                     team.issues,
                     members,
                     {{700 + id * 10 + 1, "bug", "#d9534f", "Something does not work"},
                      {700 + id * 10 + 2, "feature", "#428bca", "New behaviour"},
                      {700 + id * 10 + 3, "documentation", "#5cb85c", "Guides and reference"},
                      {700 + id * 10 + 4, "triage", "#cccccc", "Not looked at yet"}},
                     sprints(600 + id * 10, team.name != std::string("team-fjord")),
                     6,
                     false};
    spec.group = &kCourse;
    spec.workers = team.workers;
    spec.start = sample_epoch(2026, 9, 7);
    spec.end = sample_epoch(2026, 11, 8);
    spec.rush_percent = team.rush_percent;
    specs.push_back(std::move(spec));
  }
  return specs;
}

const char* const kTitles[] = {"Forecast shows the wrong high water time",
                               "Add a station search box",
                               "Units switch forgets the choice",
                               "Export the table as CSV",
                               "Crash when the station list is empty",
                               "Document the command line options",
                               "Slow start with many stations",
                               "Spring tides are off by a day",
                               "Show the moon phase beside the table",
                               "Time zone of the harbour is ignored",
                               "Cache the harmonics between runs",
                               "Plot the week ahead",
                               "Readable colours in the dark theme",
                               "Station names with accents are cut",
                               "Warn when the data is older than a month",
                               "Print view loses the header"};

const char* const kComments[] = {"I can reproduce this on the current main.",
                                 "Could you attach the station file you used?",
                                 "Looks good to me, thanks!",
                                 "I think this belongs in the next milestone.",
                                 "The numbers match the harbour office's table now.",
                                 "Let's keep this small and do the rest separately.",
                                 "Tested on the Q3 build: fixed.",
                                 "Same here, see the screenshot in the thread."};

const char* const kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                               "July",    "August",   "September", "October", "November", "December"};

Json person(int index, const std::string& server) {
  const SamplePerson& p = sample_people()[static_cast<std::size_t>(index)];
  return {{"id", p.id},        {"username", p.username}, {"name", p.name},
          {"state", "active"}, {"avatar_url", nullptr},  {"web_url", server + p.username}};
}

// "test_case" -> "TEST_CASE", the form of GitLab's `type`.
std::string upper_case(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

std::string hex_id(std::uint64_t seed) {
  SampleDice dice(seed);
  std::string id;
  for (int i = 0; i < 3; ++i) {
    char part[17];
    std::snprintf(part, sizeof part, "%016llx", static_cast<unsigned long long>(dice.next()));
    id += part;
  }
  return id.substr(0, 40);
}

std::string human_duration(std::int64_t seconds) {
  std::int64_t hours = seconds / kHour;
  std::int64_t minutes = seconds / 60 % 60;
  std::string text = hours > 0 ? std::to_string(hours) + "h" : "";
  if (minutes > 0) text += (text.empty() ? "" : " ") + std::to_string(minutes) + "m";
  return text;
}

std::string written_date(std::int64_t epoch) {
  CivilDate d = civil_from_days(epoch / kDay);
  return std::string(kMonths[d.month - 1]) + " " + std::to_string(d.day) + ", " + std::to_string(d.year);
}

class ProjectBuilder {
 public:
  ProjectBuilder(const ProjectSpec& spec, const std::string& server)
      : spec_(spec),
        server_(server),
        dice_(static_cast<std::uint64_t>(spec.id) * 7919),
        note_id_(spec.id * 100000),
        event_id_(spec.id * 1000000) {}

  Json build(const SampleHistory* history) {
    const std::string path = std::string(spec_.group->path) + "/" + spec_.name;
    const std::string web = server_ + path;
    Json project = {{"id", spec_.id},
                    {"description", spec_.description},
                    {"name", spec_.name},
                    {"name_with_namespace", std::string(spec_.group->name) + " / " + spec_.name},
                    {"path", spec_.name},
                    {"path_with_namespace", path},
                    {"created_at", sample_time_text(kYearStart - 5 * kDay)},
                    {"default_branch", "main"},
                    {"ssh_url_to_repo", "git@127.0.0.1:" + path + ".git"},
                    {"http_url_to_repo", web + ".git"},
                    {"web_url", web},
                    {"visibility", "internal"},
                    {"last_activity_at", sample_time_text(kDataEnd - spec_.id % 2 * kDay)},
                    {"namespace",
                     {{"id", spec_.group->id},
                      {"name", spec_.group->name},
                      {"path", spec_.group->path},
                      {"kind", "group"},
                      {"full_path", spec_.group->path}}},
                    {"issues_enabled", true},
                    {"wiki_enabled", spec_.wiki},
                    {"member", true}};
    project["labels"] = labels();
    project["members"] = members();
    project["milestones"] = milestones(web);
    merge_requests_ = merge_requests(web);
    project["issues"] = issues(web);
    project["merge_requests"] = merge_requests_;
    if (history) {
      add_repository(project, *history, web);
    } else {
      add_repository(project, spec_.group == &kCourse ? sprint_history() : small_history(), web);
    }
    project["events"] = events();
    if (spec_.wiki) project["wikis"] = wiki_pages();
    int open = 0;
    for (const Json& issue : project["issues"]) open += issue["state"] == "opened";
    project["open_issues_count"] = open;
    return project;
  }

 private:
  int member() {
    const std::vector<int>& who = spec_.workers.empty() ? spec_.members : spec_.workers;
    return who[static_cast<std::size_t>(dice_.below(static_cast<int>(who.size())))];
  }

  Json label_json(const LabelSpec& label) const {
    return {{"id", label.id}, {"name", label.name}, {"color", label.color}, {"description", label.description}};
  }

  Json labels() const {
    Json out = Json::array();
    std::vector<LabelSpec> all = spec_.labels;
    if (spec_.workflow) all.insert(all.end(), {kWorkflowDoing, kWorkflowReview});
    for (const LabelSpec& label : all) {
      Json l = label_json(label);
      l["text_color"] = "#FFFFFF";
      l["subscribed"] = false;
      l["priority"] = nullptr;
      l["is_project_label"] = true;
      out.push_back(l);
    }
    return out;
  }

  Json members() const {
    Json out = Json::array();
    for (std::size_t i = 0; i < spec_.members.size(); ++i) {
      Json m = person(spec_.members[i], server_);
      m["access_level"] = i == 0 ? 50 : i < 3 ? 40 : i + 2 < spec_.members.size() ? 30 : 20;
      m["created_at"] = sample_time_text(kYearStart - 4 * kDay + static_cast<std::int64_t>(i) * kHour);
      m["expires_at"] = nullptr;
      out.push_back(m);
    }
    return out;
  }

  Json milestone_json(const MilestoneSpec& m, const std::string& web) const {
    std::int64_t iid = m.id % 10;
    bool over = m.due && *m.due < kDataEnd;
    return {{"id", m.id},
            {"iid", iid},
            {"project_id", spec_.id},
            {"title", m.title},
            {"description", ""},
            {"state", over ? "closed" : "active"},
            {"created_at", sample_time_text(kYearStart - 3 * kDay)},
            {"updated_at", sample_time_text(over ? *m.due + kDay : kYearStart - 3 * kDay)},
            {"due_date", m.due ? Json(sample_date_text(*m.due)) : Json(nullptr)},
            {"start_date", m.start ? Json(sample_date_text(*m.start)) : Json(nullptr)},
            {"expired", over},
            {"web_url", web + "/-/milestones/" + std::to_string(iid)}};
  }

  Json milestones(const std::string& web) const {
    Json out = Json::array();
    for (const MilestoneSpec& m : spec_.milestones) out.push_back(milestone_json(m, web));
    return out;
  }

  // The dated milestone whose period holds `time`, else the undated one.
  const MilestoneSpec& milestone_at(std::int64_t time) const {
    for (const MilestoneSpec& m : spec_.milestones) {
      if (m.due && time <= *m.due && (!m.start || time >= *m.start)) return m;
    }
    return spec_.milestones.back();
  }

  Json merge_requests(const std::string& web) {
    Json out = Json::array();
    for (int i = 1; i <= spec_.merge_request_count; ++i) {
      std::int64_t created =
          kYearStart + (kDataEnd - kYearStart) * (i - 1) / spec_.merge_request_count + (9 + dice_.below(8)) * kHour;
      int roll = dice_.below(10);
      std::string state = roll < 7 ? "merged" : roll < 8 ? "closed" : "opened";
      if (created > kDataEnd - 20 * kDay) state = "opened";
      std::int64_t updated = std::min(kDataEnd, created + (1 + dice_.below(6)) * kDay);
      out.push_back({{"id", spec_.id * 1000 + i},
                     {"iid", i},
                     {"project_id", spec_.id},
                     {"title", std::string("Resolve \"") + kTitles[dice_.below(16)] + "\""},
                     {"state", state},
                     {"created_at", sample_time_text(created)},
                     {"updated_at", sample_time_text(updated)},
                     {"merged_at", state == "merged" ? Json(sample_time_text(updated)) : Json(nullptr)},
                     {"closed_at", state == "closed" ? Json(sample_time_text(updated)) : Json(nullptr)},
                     {"target_branch", "main"},
                     {"source_branch", "mr-" + std::to_string(i)},
                     {"author", person(member(), server_)},
                     {"web_url", web + "/-/merge_requests/" + std::to_string(i)}});
    }
    return out;
  }

  struct Activity {
    std::int64_t time;
    int actor;
    std::string body;
    bool system;
  };

  Json note_json(const Activity& a, std::int64_t iid) {
    return {{"id", ++note_id_},
            {"type", nullptr},
            {"body", a.body},
            {"author", person(a.actor, server_)},
            {"created_at", sample_time_text(a.time)},
            {"updated_at", sample_time_text(a.time)},
            {"system", a.system},
            {"noteable_id", spec_.id * 10000 + iid},
            {"noteable_type", "Issue"},
            {"noteable_iid", iid},
            {"resolvable", false},
            {"confidential", false},
            {"internal", false}};
  }

  Json event_json(std::int64_t time, int actor, std::int64_t issue_id) {
    Json user = person(actor, server_);
    return {{"id", ++event_id_},
            {"user", user},
            {"created_at", sample_time_text(time)},
            {"resource_type", "Issue"},
            {"resource_id", issue_id}};
  }

  // One issue's life, told step by step; the steps draw from the dice in a fixed order.
  struct IssueStory {
    int iid = 0;
    std::int64_t id = 0;
    std::int64_t created = 0;
    bool events_only = false;
    int author = 0;
    std::vector<Activity> notes;
    Json label_events = Json::array();
    Json state_events = Json::array();
    Json milestone_events = Json::array();
    std::vector<int> people;
    std::vector<const LabelSpec*> labels;
    bool triaged = false;
    std::optional<int> assignee;
    std::int64_t cursor = 0;  // the last assignment change
    int worker = 0;           // who works on it: the assignee, else the author
    Json milestone = nullptr;
    std::int64_t clock = 0;  // the last note of the work
    std::string title;
    Json due_date = nullptr;
    std::int64_t estimate = 0;
    std::int64_t spent = 0;
    bool tasks = false;
    int tasks_done = 0;
    std::optional<int> fixing_mr;
    std::optional<std::int64_t> closed_at;
    int closer = 0;
    const LabelSpec* workflow_label = nullptr;  // its stage label now
  };

  Json issue(int iid, const std::string& web) {
    IssueStory story = open_issue(iid);
    label(story);
    assign(story);
    plan(story, web);
    work_on(story);
    link(story);
    close(story);
    if (spec_.workflow) move_through_workflow(story);
    return issue_json(story, web);
  }

  IssueStory open_issue(int iid) {
    IssueStory story;
    story.iid = iid;
    story.id = spec_.id * 10000 + iid;
    const std::int64_t span = spec_.end - 8 * kDay - spec_.start;
    const std::int64_t hour = 8 + dice_.below(10);
    story.created = spec_.start + span * (iid - 1) / spec_.issue_count + hour * kHour + dice_.below(60) * 60;
    story.events_only = story.created >= kEventsOnlySince;
    story.author = member();
    story.people = {story.author};
    story.cursor = story.created;
    story.clock = story.created + kHour;
    story.title = kTitles[(iid * 7 + static_cast<int>(spec_.id)) % 16];
    return story;
  }

  void label_event(IssueStory& story, std::int64_t time, int actor, const LabelSpec& label, const char* action) {
    Json e = event_json(time, actor, story.id);
    e["label"] = label_json(label);
    e["action"] = action;
    story.label_events.push_back(e);
  }

  // One or two labels at opening; "triage" comes off once someone takes the issue.
  void label(IssueStory& story) {
    story.labels = {&spec_.labels[static_cast<std::size_t>(dice_.below(3))]};
    const int extra_labels = static_cast<int>(spec_.labels.size()) - 4;  // between the first three and "triage"
    if (extra_labels > 0 && dice_.chance(35)) {
      story.labels.push_back(&spec_.labels[static_cast<std::size_t>(3 + dice_.below(extra_labels))]);
    }
    story.triaged = dice_.chance(30);
    for (const LabelSpec* label : story.labels) {
      label_event(story, story.created + 60, story.author, *label, "add");
      // Issues brought over from the old tracker kept their label notes.
      if (story.iid <= 12) {
        story.notes.push_back(
            {story.created + 60, story.author, "added ~" + std::to_string(label->id) + " label", true});
      }
    }
    if (story.triaged) label_event(story, story.created + 90, story.author, spec_.labels.back(), "add");
  }

  static const std::string& username(int person) { return sample_people()[static_cast<std::size_t>(person)].username; }

  // Most issues are assigned; some change hands, a few are given back.
  void assign(IssueStory& story) {
    const int lead = spec_.members[0];
    if (dice_.chance(82)) {
      story.assignee = member();
      story.cursor = std::min(kDataEnd - 3 * kHour, story.created + (2 + dice_.below(200)) * kHour);
      story.notes.push_back({story.cursor, lead, "assigned to @" + username(*story.assignee), true});
      story.people.push_back(*story.assignee);
      if (story.triaged) {
        label_event(story, story.cursor, lead, spec_.labels.back(), "remove");
        story.triaged = false;
      }
      if (dice_.chance(12)) {
        int next = member();
        if (next != *story.assignee) {
          story.cursor = std::min(kDataEnd - 3 * kHour, story.cursor + (1 + dice_.below(72)) * kHour);
          story.notes.push_back({story.cursor, lead,
                                 "assigned to @" + username(next) + " and unassigned @" + username(*story.assignee),
                                 true});
          story.assignee = next;
          story.people.push_back(next);
        }
      } else if (dice_.chance(5)) {
        story.cursor = std::min(kDataEnd - 3 * kHour, story.cursor + (1 + dice_.below(48)) * kHour);
        story.notes.push_back({story.cursor, *story.assignee, "unassigned @" + username(*story.assignee), true});
        story.assignee.reset();
      }
    }
    story.worker = story.assignee.value_or(story.author);
  }

  // The milestone of the quarter it was opened in, now and then the undated one.
  void plan(IssueStory& story, const std::string& web) {
    if (!dice_.chance(85)) return;
    const MilestoneSpec& m = dice_.chance(88) ? milestone_at(story.created) : spec_.milestones.back();
    story.milestone = milestone_json(m, web);
    std::int64_t when = story.created + (1 + dice_.below(48)) * kHour;
    int planner = spec_.members[static_cast<std::size_t>(dice_.below(3))];
    Json e = event_json(when, planner, story.id);
    e["milestone"] = story.milestone;
    e["action"] = "add";
    story.milestone_events.push_back(e);
    if (!story.events_only)
      story.notes.push_back({when, planner, "changed milestone to %" + std::to_string(m.id % 10), true});
  }

  std::int64_t later(IssueStory& story) {
    return story.clock = std::min(kDataEnd - 2 * kHour, story.clock + (1 + dice_.below(60)) * kHour);
  }

  // Comments and the notes of the work itself: title, due date, estimate, time spent, tasks.
  void work_on(IssueStory& story) {
    int comments = dice_.below(5);
    for (int c = 0; c < comments; ++c) {
      int who = dice_.chance(50) ? story.worker : member();
      story.people.push_back(who);
      story.notes.push_back({later(story), who, kComments[dice_.below(8)], false});
    }
    if (dice_.chance(10)) {
      std::string old_title = story.title;
      story.title += " (" + spec_.name + ")";
      story.notes.push_back(
          {later(story), story.author, "changed title from **" + old_title + "** to **" + story.title + "**", true});
    }
    if (dice_.chance(15)) {
      std::int64_t due = story.created + (7 + dice_.below(40)) * kDay;
      story.due_date = sample_date_text(due);
      story.notes.push_back({later(story), story.worker, "changed due date to " + written_date(due), true});
    }
    if (dice_.chance(22)) {
      story.estimate = (1 + dice_.below(16)) * kHour;
      story.notes.push_back(
          {later(story), story.worker, "changed time estimate to " + human_duration(story.estimate), true});
    }
    if (dice_.chance(22)) {
      story.spent = (1 + dice_.below(10)) * kHour + dice_.below(2) * 30 * 60;
      story.notes.push_back(
          {later(story), story.worker, "added " + human_duration(story.spent) + " of time spent", true});
    }
    story.tasks = dice_.chance(25);
    if (story.tasks && dice_.chance(70)) {
      story.tasks_done = 1;
      std::string word = story.events_only ? "checklist item" : "task";
      story.notes.push_back(
          {later(story), story.worker, "marked the " + word + " **Write a test** as completed", true});
    }
  }

  // Mentions elsewhere, and the branch and merge request made for it.
  void link(IssueStory& story) {
    if (dice_.chance(15)) {
      story.notes.push_back({later(story), story.worker,
                             "mentioned in commit " + hex_id(static_cast<std::uint64_t>(story.id)).substr(0, 8), true});
    }
    if (dice_.chance(10) && story.iid > 1) {
      story.notes.push_back(
          {later(story), member(), "mentioned in issue #" + std::to_string(1 + dice_.below(story.iid - 1)), true});
    }
    if (dice_.chance(25)) {
      std::string branch = std::to_string(story.iid) + "-" + spec_.name + "-fix";
      story.notes.push_back({later(story), story.worker,
                             "created branch [`" + branch + "`](/" + spec_.group->path + "/" + spec_.name +
                                 "/-/compare/main..." + branch + ") to address this issue",
                             true});
      story.fixing_mr = 1 + dice_.below(spec_.merge_request_count);
      story.notes.push_back({later(story), story.worker,
                             "created merge request !" + std::to_string(*story.fixing_mr) + " to address this issue",
                             true});
    } else if (dice_.chance(12)) {
      story.notes.push_back(
          {later(story), member(),
           "mentioned in merge request !" + std::to_string(1 + dice_.below(spec_.merge_request_count)), true});
    }
  }

  // Taken up when assigned, into review two thirds of the way to the close where a merge request
  // fixes it (every fourth of those back to work once), the stage label taken off at the close.
  // Worked out from the story alone: no dice, so the rest of the data stays as it was.
  void move_through_workflow(IssueStory& story) {
    if (!story.assignee) return;
    const std::int64_t start = story.cursor;
    const std::int64_t end = story.closed_at.value_or(kDataEnd - kHour);
    if (end <= start + 4) return;
    const int who = story.worker;
    label_event(story, start, who, kWorkflowDoing, "add");
    story.workflow_label = &kWorkflowDoing;
    if (story.fixing_mr) {
      const std::int64_t review = start + (end - start) * 2 / 3;
      label_event(story, review, who, kWorkflowReview, "add");
      label_event(story, review, who, kWorkflowDoing, "remove");
      story.workflow_label = &kWorkflowReview;
      if (story.iid % 4 == 1) {
        const std::int64_t step = (end - review) / 3;
        label_event(story, review + step, who, kWorkflowDoing, "add");
        label_event(story, review + step, who, kWorkflowReview, "remove");
        label_event(story, review + 2 * step, who, kWorkflowReview, "add");
        label_event(story, review + 2 * step, who, kWorkflowDoing, "remove");
      }
    }
    if (story.closed_at) {
      label_event(story, end, story.closer, *story.workflow_label, "remove");
      story.workflow_label = nullptr;
    }
  }

  // Most older issues are closed, some reopened and closed again.
  void close(IssueStory& story) {
    story.closer = story.worker;
    bool may_close = story.created < kDataEnd - 25 * kDay ? dice_.chance(85) : dice_.chance(30);
    if (!may_close) return;
    std::int64_t when =
        std::min(kDataEnd - kHour, std::max(story.clock, story.cursor) + (1 + dice_.below(30 * 24)) * kHour);
    if (dice_.chance(6)) {
      add_state(story, when, story.closer, "closed", "closed");
      when = std::min(kDataEnd - kHour / 2, when + (2 + dice_.below(48)) * kHour);
      add_state(story, when, story.author, "reopened", "reopened");
      when = std::min(kDataEnd - kHour / 4, when + (2 + dice_.below(72)) * kHour);
    }
    add_state(story, when, story.closer, "closed",
              story.fixing_mr ? "closed via merge request !" + std::to_string(*story.fixing_mr) : "closed");
    story.closed_at = when;
  }

  // A few incidents and tasks among the issues, picked by number so the rest of the story stays
  // as the random source tells it.
  static const char* issue_type(int iid) {
    if (iid % 10 == 3) return "incident";
    if (iid % 10 == 7) return "task";
    return "issue";
  }
  static bool confidential(int iid) { return iid % 9 == 4; }

  Json issue_json(IssueStory& story, const std::string& web) {
    std::stable_sort(story.notes.begin(), story.notes.end(),
                     [](const Activity& a, const Activity& b) { return a.time < b.time; });
    Json note_list = Json::array();
    int user_notes = 0;
    std::int64_t updated = story.created;
    for (const Activity& a : story.notes) {
      note_list.push_back(note_json(a, story.iid));
      user_notes += !a.system;
      updated = std::max(updated, a.time);
    }
    for (const Json* list : {&story.state_events, &story.milestone_events, &story.label_events}) {
      for (const Json& e : *list) updated = std::max(updated, event_time(e));
    }
    std::sort(story.people.begin(), story.people.end());
    story.people.erase(std::unique(story.people.begin(), story.people.end()), story.people.end());
    Json participants = Json::array();
    for (int p : story.people) participants.push_back(person(p, server_));
    Json label_names = Json::array();
    for (const LabelSpec* label : story.labels) label_names.push_back(label->name);
    if (story.triaged) label_names.push_back(spec_.labels.back().name);
    if (story.workflow_label) label_names.push_back(story.workflow_label->name);
    std::sort(label_names.begin(), label_names.end());
    Json assignees = Json::array();
    if (story.assignee) assignees.push_back(person(*story.assignee, server_));
    const std::string ref = "#" + std::to_string(story.iid);
    const std::int64_t estimate = story.estimate;
    const std::int64_t spent = story.spent;

    Json issue = {
        {"id", story.id},
        {"iid", story.iid},
        {"project_id", spec_.id},
        {"title", story.title},
        {"description", story.tasks
                            ? "Steps:\n- [" + std::string(story.tasks_done ? "x" : " ") + "] Write a test\n- [ ] Fix it"
                            : "Seen on the " + spec_.name + " main branch."},
        {"state", story.closed_at ? "closed" : "opened"},
        {"created_at", sample_time_text(story.created)},
        {"updated_at", sample_time_text(updated)},
        {"closed_at", story.closed_at ? Json(sample_time_text(*story.closed_at)) : Json(nullptr)},
        {"closed_by", story.closed_at ? person(story.closer, server_) : Json(nullptr)},
        {"labels", label_names},
        {"milestone", story.milestone},
        {"assignees", assignees},
        {"author", person(story.author, server_)},
        {"type", upper_case(issue_type(story.iid))},
        {"assignee", story.assignee ? person(*story.assignee, server_) : Json(nullptr)},
        {"user_notes_count", user_notes},
        {"merge_requests_count", story.fixing_mr ? 1 : 0},
        {"upvotes", dice_.below(4)},
        {"downvotes", dice_.chance(10) ? 1 : 0},
        {"due_date", story.due_date},
        {"confidential", confidential(story.iid)},
        {"discussion_locked", nullptr},
        {"issue_type", issue_type(story.iid)},
        {"web_url", web + "/-/issues/" + std::to_string(story.iid)},
        {"time_stats",
         {{"time_estimate", estimate},
          {"total_time_spent", spent},
          {"human_time_estimate", estimate ? Json(human_duration(estimate)) : Json(nullptr)},
          {"human_total_time_spent", spent ? Json(human_duration(spent)) : Json(nullptr)}}},
        {"task_completion_status", {{"count", story.tasks ? 2 : 0}, {"completed_count", story.tasks_done}}},
        {"has_tasks", story.tasks},
        {"references",
         {{"short", ref}, {"relative", ref}, {"full", std::string(spec_.group->path) + "/" + spec_.name + ref}}},
        {"notes", note_list},
        {"resource_label_events", story.label_events},
        {"resource_state_events", story.state_events},
        {"resource_milestone_events", story.milestone_events},
        {"participants", participants}};
    record_issue_events(issue, story.notes, story.author, story.created, story.closed_at, story.closer);
    return issue;
  }

  static std::int64_t event_time(const Json& e) {
    const std::string text = e["created_at"].get<std::string>();
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    std::sscanf(text.c_str(), "%d-%d-%dT%d:%d:%d", &y, &mo, &d, &h, &mi, &s);
    return sample_epoch(y, mo, d, h, mi) + s;
  }

  // Today's servers record a close or reopen as a state event; older ones wrote a note as well.
  void add_state(IssueStory& story, std::int64_t when, int actor, const std::string& state,
                 const std::string& note_body) {
    Json e = event_json(when, actor, story.id);
    e["state"] = state;
    e["source_commit"] = nullptr;
    e["source_merge_request"] = nullptr;
    story.state_events.push_back(e);
    if (!story.events_only) story.notes.push_back({when, actor, note_body, true});
  }

  Json issues(const std::string& web) {
    Json out = Json::array();
    for (int iid = 1; iid <= spec_.issue_count; ++iid) out.push_back(issue(iid, web));
    // GitLab lists issues newest first.
    std::reverse(out.begin(), out.end());
    return out;
  }

  void record_issue_events(const Json& issue, const std::vector<Activity>& notes, int author, std::int64_t created,
                           std::optional<std::int64_t> closed_at, int closer) {
    project_events_.push_back({created, issue_event("opened", author, issue, created)});
    for (const Activity& a : notes) {
      if (a.system) continue;
      Json e = issue_event("commented on", a.actor, issue, a.time);
      e["target_type"] = "Note";
      e["note"] = {{"body", a.body}, {"noteable_type", "Issue"}, {"noteable_iid", issue["iid"]}, {"system", false}};
      project_events_.push_back({a.time, e});
    }
    if (closed_at) project_events_.push_back({*closed_at, issue_event("closed", closer, issue, *closed_at)});
  }

  Json issue_event(const char* action, int actor, const Json& issue, std::int64_t time) const {
    const SamplePerson& p = sample_people()[static_cast<std::size_t>(actor)];
    return {{"id", 0},
            {"project_id", spec_.id},
            {"action_name", action},
            {"target_id", issue["id"]},
            {"target_iid", issue["iid"]},
            {"target_type", "Issue"},
            {"author_id", p.id},
            {"target_title", issue["title"]},
            {"created_at", sample_time_text(time)},
            {"author", person(actor, server_)},
            {"author_username", p.username}};
  }

  // The small project has no clone here: a plain history for its API answers.
  SampleHistory small_history() {
    SampleHistory history;
    std::optional<std::size_t> tip;
    for (int k = 0; k < 64; ++k) {
      SampleCommit c;
      c.author = spec_.members[static_cast<std::size_t>(dice_.below(static_cast<int>(spec_.members.size())))];
      c.time = kYearStart + k * 5 * kDay + (9 + dice_.below(9)) * kHour;
      c.message = std::string(k % 3 == 0 ? "Fix " : "Add ") + kTitles[dice_.below(16)];
      c.branch = k == 40 || k == 41 ? "docs/#7-install-guide" : "main";
      c.parent = tip;
      if (k == 42) c.parent = history.tips["main"];
      history.commits.push_back(c);
      if (c.branch == "main") tip = history.commits.size() - 1;
      history.tips[c.branch] = history.commits.size() - 1;
    }
    return history;
  }

  // A course team's commits: eight a sprint by its workers, the rushed ones on the sprint's last day.
  SampleHistory sprint_history() {
    SampleHistory history;
    std::optional<std::size_t> tip;
    for (const MilestoneSpec& sprint : spec_.milestones) {
      const std::int64_t last_day = sprint.due.value_or(*sprint.start + 13 * kDay);
      std::vector<std::int64_t> times;
      for (int k = 0; k < 8; ++k) {
        const bool rushed = dice_.chance(spec_.rush_percent);
        const std::int64_t day = rushed ? last_day : *sprint.start + dice_.below(13) * kDay;
        times.push_back(day + (rushed ? 8 + dice_.below(15) : 9 + dice_.below(9)) * kHour + dice_.below(60) * 60);
      }
      std::sort(times.begin(), times.end());
      for (std::int64_t time : times) {
        SampleCommit c;
        c.author = member();
        c.time = time;
        c.message = std::string(dice_.chance(30) ? "Fix " : "Add ") + kTitles[dice_.below(16)];
        c.branch = "main";
        c.parent = tip;
        history.commits.push_back(c);
        tip = history.commits.size() - 1;
        history.tips["main"] = *tip;
      }
    }
    return history;
  }

  void add_repository(Json& project, const SampleHistory& history, const std::string& web) {
    std::vector<std::vector<std::string>> branches = branches_of_commits(history);
    std::vector<std::string> ids;
    for (std::size_t i = 0; i < history.commits.size(); ++i)
      ids.push_back(hex_id(static_cast<std::uint64_t>(spec_.id) * 100000 + i));
    Json commits = Json::array();
    for (std::size_t i = history.commits.size(); i-- > 0;) {
      const SampleCommit& c = history.commits[i];
      const SamplePerson& p = sample_people()[static_cast<std::size_t>(c.author)];
      Json parents = Json::array();
      if (c.parent) parents.push_back(ids[*c.parent]);
      if (c.merged) parents.push_back(ids[*c.merged]);
      const std::string time = sample_time_text(c.time);
      commits.push_back({{"id", ids[i]},
                         {"short_id", ids[i].substr(0, 8)},
                         {"created_at", time},
                         {"parent_ids", parents},
                         {"title", c.message},
                         {"message", c.message + "\n"},
                         {"author_name", p.name},
                         {"author_email", p.email},
                         {"authored_date", time},
                         {"committer_name", p.name},
                         {"committer_email", p.email},
                         {"committed_date", time},
                         {"web_url", web + "/-/commit/" + ids[i]},
                         {"refs", branches[i]}});
      if (c.parent || c.branch != "main")
        push_event(c, ids[i], !c.parent || history.commits[*c.parent].branch != c.branch);
    }
    project["commits"] = commits;
    Json branch_list = Json::array();
    for (const auto& [name, tip] : history.tips) {
      const SampleCommit& c = history.commits[tip];
      bool merged =
          name != "main" && std::find(branches[tip].begin(), branches[tip].end(), "main") != branches[tip].end();
      branch_list.push_back({{"name", name},
                             {"merged", merged},
                             {"protected", name == "main"},
                             {"default", name == "main"},
                             {"developers_can_push", name != "main"},
                             {"developers_can_merge", name != "main"},
                             {"can_push", true},
                             {"web_url", web + "/-/tree/" + name},
                             {"commit",
                              {{"id", ids[tip]},
                               {"short_id", ids[tip].substr(0, 8)},
                               {"title", c.message},
                               {"author_name", sample_people()[static_cast<std::size_t>(c.author)].name},
                               {"committed_date", sample_time_text(c.time)}}}});
    }
    project["branches"] = branch_list;
  }

  void push_event(const SampleCommit& c, const std::string& id, bool new_branch) {
    const SamplePerson& p = sample_people()[static_cast<std::size_t>(c.author)];
    project_events_.push_back({c.time,
                               {{"id", 0},
                                {"project_id", spec_.id},
                                {"action_name", new_branch ? "pushed new" : "pushed to"},
                                {"target_id", nullptr},
                                {"target_iid", nullptr},
                                {"target_type", nullptr},
                                {"author_id", p.id},
                                {"target_title", nullptr},
                                {"created_at", sample_time_text(c.time)},
                                {"author", person(c.author, server_)},
                                {"author_username", p.username},
                                {"push_data",
                                 {{"commit_count", 1},
                                  {"action", new_branch ? "created" : "pushed"},
                                  {"ref_type", "branch"},
                                  {"commit_from", nullptr},
                                  {"commit_to", id},
                                  {"ref", c.branch},
                                  {"commit_title", c.message},
                                  {"ref_count", nullptr}}}}});
  }

  // GitLab lists a project's events newest first.
  Json events() {
    std::stable_sort(project_events_.begin(), project_events_.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    Json out = Json::array();
    std::int64_t id = spec_.id * 100000;
    for (auto& [time, event] : project_events_) {
      event["id"] = ++id;
      out.push_back(std::move(event));
    }
    return out;
  }

  static Json wiki_pages() {
    Json out = Json::array();
    for (const char* slug : {"home", "Getting-started", "Release-checklist", "Station-list", "FAQ"}) {
      out.push_back({{"format", "markdown"}, {"slug", slug}, {"title", slug}, {"encoding", "UTF-8"}});
    }
    return out;
  }

  const ProjectSpec& spec_;
  std::string server_;
  SampleDice dice_;
  Json merge_requests_;
  std::int64_t note_id_ = 0;
  std::int64_t event_id_ = 0;
  std::vector<std::pair<std::int64_t, Json>> project_events_;
};

}  // namespace

Json sample_dataset(const std::string& server_url) {
  Json projects = Json::array();
  const SampleHistory history = sample_project_history();
  std::vector<ProjectSpec> specs = project_specs();
  for (ProjectSpec& spec : course_specs()) specs.push_back(std::move(spec));
  for (const ProjectSpec& spec : specs) {
    ProjectBuilder builder(spec, server_url);
    projects.push_back(builder.build(spec.name == "tidepool" ? &history : nullptr));
  }
  Json user = person(0, server_url);
  user["email"] = sample_people()[0].email;
  return {{"token", kSampleToken},
          {"version", "17.6.2"},
          {"user", user},
          {"projects", projects},
          {"groups",
           {{{"id", 31},
             {"name", "Harbor Lab"},
             {"path", kSampleGroupPath},
             {"full_path", kSampleGroupPath},
             {"description", "Tools for the harbour office"},
             {"visibility", "internal"},
             {"web_url", server_url + "groups/" + kSampleGroupPath},
             {"member", true},
             {"projects", {101, 102}}},
            {{"id", kCourse.id},
             {"name", kCourse.name},
             {"path", kCourse.path},
             {"full_path", kCourse.path},
             {"description", kCourse.description},
             {"visibility", "internal"},
             {"web_url", server_url + "groups/" + kCourse.path},
             {"member", true},
             {"projects", {501, 502, 503, 504, 505, 506}}}}}};
}

}  // namespace quarvex
