// Mines a synthetic project of 2,000 issues (20 notes and 2 label events each) from the fake
// server on loopback. The server runs in a child process so that this process's peak memory is
// the miner's own. Prints: mining wall time over the time spent inside HTTP round trips (the
// server answering plus loopback transport), peak resident memory over the JSON event log's
// size, and requests per issue.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>

#include "Quarvex/ConnectionServices/ApiConnectionService.hpp"
#include "Quarvex/Miners/GlProjectMiner.hpp"
#include "Quarvex/Platform/CurlHttpClient.hpp"
#include "Quarvex/Platform/Platform.hpp"
#include "Quarvex/Utils/Progress.hpp"
#include "support/FakeGitLab.hpp"

namespace {

using quarvex::Json;
using Clock = std::chrono::steady_clock;

constexpr int kIssues = 2000;
constexpr int kNotes = 20;

Json user(const std::string& name) { return {{"id", 1}, {"username", "ann"}, {"name", name}}; }

Json dataset() {
  const char* bodies[] = {"assigned to @alice", "added ~1 label", "changed time estimate to 3h",
                          "mentioned in commit 1a2b3c", "closed"};
  Json issues = Json::array();
  for (int iid = 1; iid <= kIssues; ++iid) {
    Json notes = Json::array();
    for (int n = 0; n < kNotes; ++n) {
      bool system = n % 2 == 1;
      notes.push_back({{"id", iid * 100 + n},
                       {"body", system ? bodies[n % 5] : "A comment of a typical length, @bob."},
                       {"system", system},
                       {"created_at", "2021-05-02T10:00:00.000Z"},
                       {"author", user("Ann Example")}});
    }
    Json events = Json::array();
    for (int e = 0; e < 2; ++e) {
      events.push_back({{"id", e},
                        {"user", user("Ann Example")},
                        {"created_at", "2021-05-04T00:00:00.000Z"},
                        {"label", {{"id", 1 + e}, {"name", "label " + std::to_string(e)}}},
                        {"action", "add"}});
    }
    issues.push_back({{"iid", iid},
                      {"project_id", 7},
                      {"title", "Issue " + std::to_string(iid)},
                      {"description", "Some words about the issue."},
                      {"state", "opened"},
                      {"created_at", "2021-05-01T12:30:45.678+02:00"},
                      {"updated_at", "2021-05-03T08:00:00.000Z"},
                      {"closed_at", nullptr},
                      {"author", user("Ann Example")},
                      {"user_notes_count", kNotes / 2},
                      {"has_tasks", false},
                      {"task_completion_status", {{"count", 0}, {"completed_count", 0}}},
                      {"labels", {"label 0"}},
                      {"assignee", nullptr},
                      {"milestone", nullptr},
                      {"participants", {user("Ann Example")}},
                      {"notes", notes},
                      {"resource_label_events", events}});
  }
  return {{"token", "bench-token"},
          {"projects",
           {{{"id", 7},
             {"name", "bench"},
             {"issues", issues},
             {"labels", {{{"id", 1}, {"name", "label 0"}}, {{"id", 2}, {"name", "label 1"}}}}}}}};
}

// Counts the requests and the time spent inside them.
class TimingHttpClient : public quarvex::HttpClient {
 public:
  quarvex::HttpResponse get(const std::string& url, const quarvex::Headers& headers) override {
    auto start = Clock::now();
    quarvex::HttpResponse answer = inner_.get(url, headers);
    inside += Clock::now() - start;
    ++requests;
    return answer;
  }
  Clock::duration inside{};
  long requests = 0;

 private:
  quarvex::CurlHttpClient inner_;
};

class QuietProgress : public quarvex::ProgressSink {
 public:
  void line(const std::string&) override {}
  void detail(const std::string&) override {}
};

// Starts the server in a child; returns its port. The child ends when `stop_fd` closes.
int start_server(pid_t& child, int& stop_fd) {
  int port_pipe[2];
  int stop_pipe[2];
  if (pipe(port_pipe) != 0 || pipe(stop_pipe) != 0) return -1;
  child = fork();
  if (child == 0) {
    close(port_pipe[0]);
    close(stop_pipe[1]);
    quarvex::test_support::FakeGitLab server(dataset());
    int port = server.port();
    if (write(port_pipe[1], &port, sizeof port) != sizeof port) _exit(1);
    char byte;
    while (read(stop_pipe[0], &byte, 1) > 0) {
    }
    server.stop();
    _exit(0);
  }
  close(port_pipe[1]);
  close(stop_pipe[0]);
  stop_fd = stop_pipe[1];
  int port = -1;
  if (read(port_pipe[0], &port, sizeof port) != sizeof port) return -1;
  close(port_pipe[0]);
  return port;
}

long peak_rss_kib() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

}  // namespace

int main() {
  namespace fs = std::filesystem;
  pid_t child = 0;
  int stop_fd = -1;
  const int port = start_server(child, stop_fd);
  if (port < 0) {
    std::fprintf(stderr, "mining_bench: the fake server did not start\n");
    return 1;
  }
  const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/";
  fs::path dir = fs::temp_directory_path() / "quarvex-mining-bench";
  fs::remove_all(dir);
  fs::create_directories(dir);
  fs::current_path(dir);
  std::ofstream(dir / "token_info.json")
      << Json::array({{{"url", url}, {"token", "bench-token"}}}).dump();

  auto timing = std::make_shared<TimingHttpClient>();
  quarvex::platform().http = timing;
  QuietProgress quiet;
  quarvex::set_progress_sink(&quiet);
  std::cout.setstate(std::ios::failbit);  // the ready line is not part of the report
  auto& api = quarvex::ApiConnectionService::get_instance();
  std::cout.clear();
  api.set_gitlab_url(url);
  quarvex::GlProjectMiner miner;

  const long baseline_kib = peak_rss_kib();
  auto start = Clock::now();
  miner.collect_all_project_information("7");
  auto wall = Clock::now() - start;

  const auto json_size = fs::file_size(dir / "AnalysisResults/Event_Logs/json/Event_Logs_bench_7.json");
  const double time_ratio = std::chrono::duration<double>(wall).count() /
                            std::chrono::duration<double>(timing->inside).count();
  const double memory_ratio = static_cast<double>(peak_rss_kib()) * 1024.0 / static_cast<double>(json_size);
  std::printf("mining_bench: %.3f (target <= 1.15: mining wall time over time inside HTTP round trips, "
              "%.2f s over %.2f s)\n",
              time_ratio, std::chrono::duration<double>(wall).count(),
              std::chrono::duration<double>(timing->inside).count());
  std::printf("mining_bench: %.2f (target <= 3: peak resident memory over JSON event log size, "
              "%ld KiB over %ju KiB; %ld KiB of it before mining)\n",
              memory_ratio, peak_rss_kib(), static_cast<std::uintmax_t>(json_size / 1024),
              baseline_kib);
  std::printf("mining_bench: %.2f requests per issue (%ld requests, %d issues)\n",
              static_cast<double>(timing->requests) / kIssues, timing->requests, kIssues);

  quarvex::platform().http.reset();
  close(stop_fd);
  waitpid(child, nullptr, 0);
  fs::current_path(fs::temp_directory_path());
  fs::remove_all(dir);
  return 0;
}
