// The whole GitLab analysis of synthetic event logs of about 100 MB, in five shapes (the middle
// one, many small issues, few issues with many notes, and the middle one as a Python script writes
// it back, with and without \u escapes), against the fake server on loopback.
// Per shape it prints: a twelve-box group analysis over the whole-history one, the whole-history
// analysis over Python's json.load of the same file, peak memory over the file size, and, to show
// what dominates, the read alone over the whole-history analysis; for the Python-written shapes
// also a plain Python version of the analysis (gitlab_analysis_reference.py) over ours.
// With QUARVEX_BENCH_PAYLOADS=DIR set, each shape's whole-history payloads are written to
// DIR/SHAPE.json, to compare two builds byte by byte.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "Quarvex/Analysers/GitLabAnalyser.hpp"
#include "Quarvex/Platform/MemoryPages.hpp"
#include "support/FakeGitLab.hpp"

namespace {

using quarvex::Json;
namespace fs = std::filesystem;

constexpr int kUsers = 40;

// How the log comes to disk: as the miner writes it, or loaded and written back by Python's
// json.dump, in one line, with every non-ASCII character escaped (its default) or as UTF-8.
enum class Writer { ours, python_escaped, python_raw };

struct Shape {
  const char* name;
  int issues;
  int notes;           // per issue
  std::size_t filler;  // characters of padding in each note and description
  Writer writer = Writer::ours;
};

// Each about 100 MB.
const Shape kShapes[] = {{"", 10000, 20, 220},
                         {"_small_issues", 70000, 2, 20},
                         {"_many_notes", 100, 3200, 20},
                         {"_python_escaped", 10000, 20, 220, Writer::python_escaped},
                         {"_python_raw", 10000, 20, 220, Writer::python_raw}};

std::string user(int i) { return "user" + std::to_string(i % kUsers); }

std::string stored_time(int month, int day, int minute) {
  char text[32];
  std::snprintf(text, sizeof text, "2024-%02d-%02d %02d:%02d:00.000", month, day, minute / 60 % 24, minute % 60);
  return text;
}

Json synthetic_issue(const Shape& shape, int i) {
  static const char* activities[] = {"commented on", "assigned to",         "unassigned",
                                     "time spent",   "mentioned in commit", "changed the description",
                                     "commented on", "mentioned in issue"};
  const std::string filler(shape.filler, 'x');
  const int month = 1 + i % 12;
  const int day = 1 + i % 28;
  Json notes = Json::array();
  for (int n = 0; n < shape.notes; ++n) {
    std::string content = "@";
    content.append(user(i + n)).append(" bitte prüfen, siehe @nobody").append(std::to_string(n % 3));
    content.append(" and ").append(filler);
    notes.push_back({{"_content", content},
                     {"_notes_id", i * shape.notes + n},
                     {"_timestamp", stored_time(month, day, n * 7)},
                     {"_author", user(i + n + 1)},
                     {"_activity", activities[(i + n) % 8]}});
  }
  Json participants = Json::array();
  for (int p = 0; p < 1 + i % 5; ++p) participants.push_back("User " + std::to_string((i + p) % kUsers));
  Json general = {{"_iid", i + 1},
                  {"_project_id", 7},
                  {"_title", "Issue number " + std::to_string(i)},
                  {"_description", i % 3 == 0 ? Json() : Json("Beschreibung für " + filler)},
                  {"_state", i % 2 ? "closed" : "opened"},
                  {"_creation_time", stored_time(month, day, 0)},
                  {"_update_time", stored_time(month, day, 600)},
                  {"_closing_time", i % 2 ? Json(stored_time(month, day, 900)) : Json()},
                  {"_author", "User " + std::to_string(i % kUsers)},
                  {"_notes_count", shape.notes},
                  {"_has_tasks", i % 4 == 0},
                  {"_total_tasks", 4},
                  {"_completed_tasks", 1},
                  {"_labels", Json::array({"bug", "ui"})},
                  {"_participants", participants},
                  {"_assigne", i % 3 ? Json("No assigne") : Json{{"id", 1}, {"name", "User 1"}}},
                  {"_milestone_assigned", i % 5 == 0}};
  return {{"_issue_id", 100000 + i},
          {"_general_info", general},
          {"_issue_notes", notes},
          {"_issue_label_events", Json::array()}};
}

// The same issue taken through a workflow: doing, review, and for every third back to doing and
// to review again, with its close and, for every seventh, a reopen before it.
Json synthetic_issue_with_workflow(const Shape& shape, int i) {
  Json issue = synthetic_issue(shape, i);
  const int month = 1 + i % 12;
  const int day = 1 + i % 28;
  auto stamp = [&](int minute) {
    std::string text = stored_time(month, day, minute);
    text[10] = 'T';
    return text + "Z";
  };
  auto change = [&](const char* action, const char* label, int minute) {
    return Json{{"id", i * 10 + minute},
                {"user", {{"id", i % kUsers}, {"name", "User " + std::to_string(i % kUsers)}}},
                {"created_at", stamp(minute)},
                {"resource_type", "Issue"},
                {"label", {{"id", label[9] == 'd' ? 1 : 2}, {"name", label}}},
                {"action", action}};
  };
  Json changes = Json::array({change("add", "workflow::doing", 60), change("add", "workflow::review", 300),
                              change("remove", "workflow::doing", 300)});
  if (i % 3 == 0) {
    changes.push_back(change("remove", "workflow::review", 400));
    changes.push_back(change("add", "workflow::doing", 400));
    changes.push_back(change("add", "workflow::review", 500));
  }
  issue["_issue_label_changes"] = changes;
  Json states = Json::array();
  if (i % 2) {
    if (i % 7 == 0) {
      states.push_back({{"state", "closed"}, {"created_at", stamp(600)}});
      states.push_back({{"state", "reopened"}, {"created_at", stamp(700)}});
    }
    states.push_back({{"state", "closed"}, {"created_at", stamp(900)}});
  }
  issue["_issue_state_events"] = states;
  return issue;
}

// Everything but the issues, which are streamed into the file one by one.
Json synthetic_log_frame(const Shape& shape) {
  Json events = Json::array();
  for (int e = 0; e < 5000; ++e) {
    char stamp[40];
    std::snprintf(stamp, sizeof stamp, "2024-%02d-%02dT10:00:00.000Z", 1 + e % 12, 1 + e % 28);
    const bool push = e % 4 == 0;
    events.push_back({{"_action_name", push ? "pushed to" : "commented on"},
                      {"_target_type", push ? Json() : Json("Note")},
                      {"_ref_type", push ? Json("branch") : Json()},
                      {"_timestamp", stamp},
                      {"_author", "User " + std::to_string(e % kUsers)},
                      {"_noteable_type", push ? Json() : Json("Issue")},
                      {"_branch", push ? Json("main") : Json()},
                      {"_commit_count", push ? Json(2) : Json()}});
  }
  Json milestones = Json::array();
  for (int m = 0; m < 24; ++m) {
    char stamp[40];
    std::snprintf(stamp, sizeof stamp, "2024-%02d-15T10:00:00.000Z", 1 + m % 12);
    milestones.push_back({{"_title", "Milestone"},
                          {"_state", m % 2 ? "active" : "closed"},
                          {"_start_date", Json()},
                          {"_due_date", "2024-12-31"},
                          {"_assigend_issues", m},
                          {"_updated_at", stamp}});
  }
  Json members = Json::array();
  for (int u = 0; u < kUsers; ++u) {
    members.push_back({{"id", u}, {"username", user(u)}, {"name", "User " + std::to_string(u)}});
  }
  return {{"_analysis_date", "01/01/2025 00:00"},
          {"_issue_statistics", {{"all", shape.issues}, {"closed", shape.issues / 2}, {"opened", shape.issues / 2}}},
          {"_total_commits", 1},
          {"_project_commits", Json::array({{{"author_name", "user1"}}})},
          {"_merge_requests_total", 10},
          {"_merge_requests_merged", 5},
          {"_number_of_labels", 2},
          {"_milestone_statistics", milestones},
          {"_user_events_statistic", events},
          {"_issues", Json::array()},
          {"_members", members},
          {"_branch_info", Json::array({{{"_name", "main"},
                                         {"_last_updated", "2024-12-01T00:00:00.000Z"},
                                         {"_merged", false},
                                         {"_default", true},
                                         {"_commits", 2}}})}};
}

void write_our_event_log(const Shape& shape, const fs::path& file, bool workflow = false) {
  const std::string text = synthetic_log_frame(shape).dump(4);
  const std::string marker = "\"_issues\": []";
  const std::size_t at = text.find(marker);
  std::ofstream out(file);
  out << text.substr(0, at) << "\"_issues\": [\n";
  for (int i = 0; i < shape.issues; ++i) {
    out << (i ? ",\n" : "") << (workflow ? synthetic_issue_with_workflow(shape, i) : synthetic_issue(shape, i)).dump(4);
  }
  out << "]" << text.substr(at + marker.size());
}

void run_python(const std::string& arguments, const char* what) {
  const std::string command = "/usr/bin/python3 " + arguments;
  if (std::system(command.c_str()) != 0) throw std::runtime_error(std::string("python3 could not ") + what);
}

void write_event_log(const Shape& shape, const fs::path& file) {
  if (shape.writer == Writer::ours) return write_our_event_log(shape, file);
  const fs::path ours = file.string() + ".ours";
  write_our_event_log(shape, ours);
  const char* ascii = shape.writer == Writer::python_escaped ? "True" : "False";
  run_python("-c \"import json; d = json.load(open('" + ours.string() + "', encoding='utf-8')); json.dump(d, open('" +
                 file.string() + "', 'w', encoding='utf-8'), ensure_ascii=" + ascii + ")\"",
             "write the event log back");
  fs::remove(ours);
}

Json server_dataset() {
  Json members = Json::array();
  for (int u = 0; u < kUsers; ++u) {
    members.push_back({{"id", u}, {"username", user(u)}, {"name", "User " + std::to_string(u)}});
  }
  return {{"token", "bench-token"},
          {"projects",
           Json::array({{{"id", 7},
                         {"name", "bench"},
                         {"members", members},
                         {"branches", Json::array({{{"name", "main"},
                                                    {"default", true},
                                                    {"merged", false},
                                                    {"commit", {{"committed_date", "2024-12-01T00:00:00.000Z"}}}}})},
                         {"commits", Json::array({{{"id", "c"},
                                                   {"committed_date", "2024-03-01T00:00:00.000Z"},
                                                   {"author_name", "user1"}}})}}})},
          {"groups", Json::array({{{"id", 3}, {"name", "team"}, {"projects", {7}}}})}};
}

// The best of `rounds` runs: the machine's other load only ever adds time.
template <class F>
double seconds_of(F&& run, int rounds) {
  double best = 0;
  for (int round = 0; round < rounds; ++round) {
    const auto start = std::chrono::steady_clock::now();
    run();
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (round == 0 || took < best) best = took;
  }
  return best;
}

double peak_resident_bytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) * 1024.0;
  }
  return 0;
}

// The peak starts again from what is resident now, less what the benchmark itself has freed (the
// log it wrote, an earlier shape), so each shape's figure is the analysis's own.
void reset_peak() {
  quarvex::release_free_heap_memory();
  std::ofstream("/proc/self/clear_refs") << "5";
}

Json twelve_monthly_boxes() {
  Json boxes = Json::array();
  for (int month = 1; month <= 12; ++month) {
    char from[40], to[40];
    std::snprintf(from, sizeof from, "2024-%02d-01T00:00:00.000Z", month);
    std::snprintf(to, sizeof to, "2024-%02d-28T23:59:59.999Z", month);
    boxes.push_back({{"fromVal", from}, {"toVal", to}});
  }
  return boxes;
}

void write_payloads(quarvex::GitLabAnalyser& analyser, const Shape& shape, const fs::path& dir) {
  const auto payloads = analyser.group_analysis(3);
  std::ofstream(dir / (std::string(*shape.name ? shape.name + 1 : "middle") + ".json"))
      << Json::array({payloads.first, payloads.second}).dump();
}

void run_shape(const Shape& shape, quarvex::GitLabAnalyser& analyser) {
  const fs::path file = "AnalysisResults/Event_Logs/json/Event_Logs_bench_7.json";
  write_event_log(shape, file);
  const double file_size = static_cast<double>(fs::file_size(file));

  reset_peak();
  const double whole = seconds_of([&] { analyser.group_analysis(3); }, 3);
  const double peak = peak_resident_bytes();
  if (const char* payloads = std::getenv("QUARVEX_BENCH_PAYLOADS")) write_payloads(analyser, shape, payloads);
  const auto boxes = quarvex::time_boxes_argument(twelve_monthly_boxes(), "times");
  const double twelve = seconds_of([&] { analyser.time_boxed_group_analysis(3, boxes); }, 2);
  const double read = seconds_of([&] { quarvex::GitLabAnalyser::load_project_data_file(file.string()); }, 3);
  const double python_load = seconds_of(
      [&] { run_python("-c \"import json; json.load(open('" + file.string() + "'))\"", "load the log"); }, 3);

  const char* name = shape.name;
  std::printf(
      "gitlab_analysis_time_boxes%s: %.2f (target <= 1.5: twelve-box group analysis over whole history, %.2f s / %.2f "
      "s, %.0f MB)\n",
      name, twelve / whole, twelve, whole, file_size / 1e6);
  std::printf(
      "gitlab_analysis_vs_python%s: %.2f (target <= %s: whole history over python json.load, %.2f s / %.2f s)\n", name,
      whole / python_load, shape.writer == Writer::ours ? "1.0" : "0.6", whole, python_load);
  std::printf("gitlab_analysis_memory%s: %.2f (target <= 3: peak resident over event-log size, peak %.0f MB)\n", name,
              peak / file_size, peak / 1e6);
  std::printf("gitlab_analysis_read_share%s: %.2f (reported: reading the log alone over the whole history, %.2f s)\n",
              name, read / whole, read);
  if (shape.writer != Writer::ours) {
    const std::string reference = std::string(QUARVEX_SOURCE_DIR) + "/bench/gitlab_analysis_reference.py";
    const double python_analysis =
        seconds_of([&] { run_python(reference + " " + file.string() + " >/dev/null", "analyse the log"); }, 3);
    std::printf(
        "gitlab_analysis_vs_python_analysis%s: %.2f (target >= 8: a plain Python analysis over ours, %.2f s / %.2f "
        "s)\n",
        name, python_analysis / whole, python_analysis, whole);
  }
  std::fflush(stdout);
}

// The flow analysis of every stage beside the whole-history analysis, of the same log with its
// label changes and state events.
void run_flow(const Shape& shape, quarvex::GitLabAnalyser& analyser) {
  const fs::path file = "AnalysisResults/Event_Logs/json/Event_Logs_bench_7.json";
  write_our_event_log(shape, file, true);
  quarvex::FlowWorkflow workflow;
  workflow.family = "workflow";
  const double whole = seconds_of([&] { analyser.group_analysis(3); }, 3);
  const double flow = seconds_of([&] { analyser.group_flow_analysis(3, workflow, {}); }, 3);
  std::printf(
      "gitlab_flow_analysis: %.2f (target <= 1.0: flow analysis with a workflow over the whole-history analysis of the "
      "same %d-issue log, %.2f s / %.2f s)\n",
      flow / whole, shape.issues, flow, whole);
  std::fflush(stdout);
}

}  // namespace

// With an argument, only the shape of that name ("middle", "small_issues", "many_notes", "python_escaped",
// "python_raw", "flow").
int main(int argc, char** argv) {
  const fs::path dir = fs::temp_directory_path() / "quarvex-analysis-bench";
  fs::remove_all(dir);
  fs::create_directories(dir / "AnalysisResults/Event_Logs/json");
  fs::current_path(dir);

  quarvex::test_support::FakeGitLab server(server_dataset());
  std::ofstream("token_info.json") << Json::array({{{"url", server.base_url()}, {"token", "bench-token"}}}).dump();
  std::cout.setstate(std::ios::failbit);  // the ready line is not part of the report
  auto& api = quarvex::ApiConnectionService::get_instance();
  std::cout.clear();
  api.set_gitlab_url(server.base_url());
  quarvex::RepoCheckoutHelper::get_instance().set_branch_analysis_type("most");
  quarvex::GitLabAnalyser analyser;

  for (const Shape& shape : kShapes) {
    const std::string name = *shape.name ? shape.name + 1 : "middle";
    if (argc < 2 || name == argv[1]) run_shape(shape, analyser);
  }
  if (argc < 2 || std::string("flow") == argv[1]) run_flow(kShapes[0], analyser);
  fs::current_path(fs::temp_directory_path());
  fs::remove_all(dir);
  return 0;
}
