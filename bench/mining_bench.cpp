// Mines a synthetic project of 1,500 issues (20 notes and 2 label events each) from the fake
// server on loopback, the server answering each request after a fixed delay (a far server). The
// server runs in a child process so that this process's peak memory and CPU time are the
// miner's own. Runs: a full mine on 4 connections, a full mine on 1, then a re-mine on 4 after
// 1 % of the issues changed, and a full mine on 4 with the server answering at once. Prints the
// wall-time ratio of 4 connections over 1, CPU time per request (of the last run), peak resident
// memory over the JSON event log's size (after the first full mine), the re-mine's requests
// and wall time over the full mine's, and the requests per issue of a full mine.
//
// MINING_BENCH_DELAY_MS sets the delay (default 15 ms, which keeps the 1-connection run near two
// minutes; a longer delay only makes the connections' share of the gain larger).
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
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

// MINING_BENCH_ISSUES overrides the count for quick looks; the figures are for 1,500.
const int kIssues = [] {
  const char* text = std::getenv("MINING_BENCH_ISSUES");
  return text && std::atoi(text) > 0 ? std::atoi(text) : 1500;
}();
constexpr int kNotes = 20;
const int kChanged = kIssues / 100;

Json user(const std::string& name) { return {{"id", 1}, {"username", "ann"}, {"name", name}}; }

Json dataset(bool changed) {
  const char* bodies[] = {"assigned to @alice", "added ~1 label", "changed time estimate to 3h",
                          "mentioned in commit 1a2b3c", "closed"};
  Json issues = Json::array();
  for (int iid = 1; iid <= kIssues; ++iid) {
    // The changed state: every hundredth issue has one more note and a later updated_at.
    const bool touched = changed && iid % 100 == 50;
    Json notes = Json::array();
    for (int n = 0; n < kNotes + (touched ? 1 : 0); ++n) {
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
                      {"updated_at", touched ? "2021-06-01T08:00:00.000Z" : "2021-05-03T08:00:00.000Z"},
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

// Counts the requests; safe from the pool's threads.
class CountingHttpClient : public quarvex::HttpClient {
 public:
  quarvex::HttpResponse get(const std::string& url, const quarvex::Headers& headers) override {
    ++requests;
    return inner_.get(url, headers);
  }
  std::atomic<long> requests{0};

 private:
  quarvex::CurlHttpClient inner_;
};

class QuietProgress : public quarvex::ProgressSink {
 public:
  void line(const std::string&) override {}
  void detail(const std::string&) override {}
};

// The server in a child process. A byte 'c' on the command pipe switches it to the changed
// dataset (answered with a byte); closing the pipe ends it.
struct ServerChild {
  pid_t pid = 0;
  int commands = -1;
  int answers = -1;
  int port = -1;

  bool start(std::chrono::milliseconds delay) {
    int to_child[2];
    int from_child[2];
    if (pipe(to_child) != 0 || pipe(from_child) != 0) return false;
    pid = fork();
    if (pid == 0) {
      close(to_child[1]);
      close(from_child[0]);
      quarvex::test_support::FakeGitLab server(dataset(false));
      server.set_answer_delay(delay);
      int p = server.port();
      if (write(from_child[1], &p, sizeof p) != sizeof p) _exit(1);
      char command;
      while (read(to_child[0], &command, 1) > 0) {
        if (command == 'c') server.set_dataset(dataset(true));
        if (command == 'z') server.set_answer_delay(std::chrono::milliseconds(0));
        if (write(from_child[1], &command, 1) != 1) break;
      }
      server.stop();
      _exit(0);
    }
    close(to_child[0]);
    close(from_child[1]);
    commands = to_child[1];
    answers = from_child[0];
    return read(answers, &port, sizeof port) == sizeof port;
  }
  void tell(char command) {
    if (write(commands, &command, 1) != 1 || read(answers, &command, 1) != 1) std::exit(1);
  }
  void stop() {
    close(commands);
    waitpid(pid, nullptr, 0);
  }
};

double seconds_of(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

double cpu_seconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  auto of = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  return of(usage.ru_utime) + of(usage.ru_stime);
}

long peak_rss_kib() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

struct Run {
  double wall = 0;
  double cpu = 0;
  long requests = 0;
};

Run mine(quarvex::GlProjectMiner& miner, CountingHttpClient& client, const char* connections) {
  setenv("QUARVEX_CONNECTIONS", connections, 1);
  const long before = client.requests;
  const double cpu_before = cpu_seconds();
  auto start = Clock::now();
  miner.collect_all_project_information("7");
  Run run{seconds_of(Clock::now() - start), cpu_seconds() - cpu_before, client.requests - before};
  return run;
}

}  // namespace

int main() {
  namespace fs = std::filesystem;
  const char* delay_text = std::getenv("MINING_BENCH_DELAY_MS");
  const int delay_ms = delay_text && *delay_text ? std::atoi(delay_text) : 15;
  ServerChild server;
  if (!server.start(std::chrono::milliseconds(delay_ms))) {
    std::fprintf(stderr, "mining_bench: the fake server did not start\n");
    return 1;
  }
  const std::string url = "http://127.0.0.1:" + std::to_string(server.port) + "/";
  fs::path dir = fs::temp_directory_path() / "quarvex-mining-bench";
  fs::remove_all(dir);
  fs::create_directories(dir);
  fs::current_path(dir);
  std::ofstream(dir / "token_info.json") << Json::array({{{"url", url}, {"token", "bench-token"}}}).dump();

  auto client = std::make_shared<CountingHttpClient>();
  quarvex::platform().http = client;
  QuietProgress quiet;
  quarvex::set_progress_sink(&quiet);
  std::cout.setstate(std::ios::failbit);  // the ready line is not part of the report
  auto& api = quarvex::ApiConnectionService::get_instance();
  std::cout.clear();
  api.set_gitlab_url(url);
  quarvex::GlProjectMiner miner;

  const long baseline_kib = peak_rss_kib();
  const Run parallel = mine(miner, *client, "4");
  const long full_peak_kib = peak_rss_kib();
  const auto json_size = fs::file_size(dir / "AnalysisResults/Event_Logs/json/Event_Logs_bench_7.json");
  miner.set_full_mining(true);
  const Run sequential = mine(miner, *client, "1");
  miner.set_full_mining(false);
  server.tell('c');
  const Run remine = mine(miner, *client, "4");
  // CPU is counted with the server answering at once: waiting for a far server costs wake-ups
  // that are the machine's, not the miner's (1 and 4 connections alike).
  server.tell('z');
  miner.set_full_mining(true);
  const Run at_once = mine(miner, *client, "4");

  std::printf(
      "mining_bench: %.3f (target <= 0.3: full-mine wall time with 4 connections over 1, "
      "%.1f s over %.1f s, %d ms per answer, %d issues)\n",
      parallel.wall / sequential.wall, parallel.wall, sequential.wall, delay_ms, kIssues);
  std::printf(
      "mining_bench: %.3f (target <= 0.3: ms of CPU per request, %.2f s over %ld requests "
      "with 4 connections and the server answering at once; %.3f ms at %d ms per answer)\n",
      at_once.cpu * 1000.0 / static_cast<double>(at_once.requests), at_once.cpu, at_once.requests,
      parallel.cpu * 1000.0 / static_cast<double>(parallel.requests), delay_ms);
  std::printf(
      "mining_bench: %.2f (target <= 3: peak resident memory over JSON event log size, "
      "%ld KiB over %ju KiB; %ld KiB of it before mining)\n",
      static_cast<double>(full_peak_kib) * 1024.0 / static_cast<double>(json_size), full_peak_kib,
      static_cast<std::uintmax_t>(json_size / 1024), baseline_kib);
  std::printf(
      "mining_bench: %.3f (target <= 0.05: re-mine requests over a full mine's, %ld over "
      "%ld, %d of %d issues changed)\n",
      static_cast<double>(remine.requests) / static_cast<double>(parallel.requests), remine.requests, parallel.requests,
      kChanged, kIssues);
  std::printf(
      "mining_bench: re-mine wall time over a full mine's %.3f (%.2f s over %.2f s, report "
      "only); peak memory after all runs %ld KiB\n",
      remine.wall / parallel.wall, remine.wall, parallel.wall, peak_rss_kib());
  std::printf(
      "mining_bench: %.2f (target <= 6: requests per issue in a full mine, %ld requests, "
      "%d issues)\n",
      static_cast<double>(parallel.requests) / kIssues, parallel.requests, kIssues);

  quarvex::platform().http.reset();
  server.stop();
  fs::current_path(fs::temp_directory_path());
  fs::remove_all(dir);
  return 0;
}
