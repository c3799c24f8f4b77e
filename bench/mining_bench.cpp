// Mines a synthetic project of 1,500 issues (20 notes and 2 label events each) from the fake
// server on loopback, the server answering each request after a fixed delay (a far server). The
// server runs in a child process so that the miner's process's peak memory and CPU time are the
// miner's own. Two shapes, each mined in a child process of its own (its own peak memory): a
// current server, and an older one whose resource state and milestone event routes answer 404.
// Runs of each shape: a full mine on 4 connections, a full mine on 1 (against the server's own
// handling time), on the current server a re-mine on 4 after 1 % of the issues changed, then
// full mines on 4 and on 1 connection with the server answering at once. Prints the wall-time
// ratio of 4 connections over 1, CPU time per request, the 1-connection wall time over the
// server's handling time, peak resident memory over the JSON event log's size (after the first
// full mine), the re-mine's requests and wall time over the full mine's, and the requests per
// issue of a full mine. Last, a re-mine's own peak memory, in a process that mined nothing before.
//
// MINING_BENCH_KEEP_LOGS names a folder that receives the event logs of the first full mine and
// of the re-mine (to compare two builds' logs byte for byte).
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
#include <functional>
#include <iostream>
#include <memory>

#include "Quarvex/ConnectionServices/ApiConnectionService.hpp"
#include "Quarvex/Miners/GlProjectMiner.hpp"
#include "Quarvex/Platform/CurlHttpClient.hpp"
#include "Quarvex/Platform/Platform.hpp"
#include "Quarvex/Platform/RetryingHttpClient.hpp"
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

// An older server (before resource state and milestone events) answers their routes with 404.
struct Shape {
  const char* name;
  bool resource_events;
};

Json dataset(const Shape& shape, bool changed) {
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
          {"resource_events", shape.resource_events},
          {"projects",
           {{{"id", 7},
             {"name", "bench"},
             {"issues", issues},
             {"labels", {{{"id", 1}, {"name", "label 0"}}, {{"id", 2}, {"name", "label 1"}}}}}}}};
}

// Counts the requests of the program's own client (retries, pace and stop included); safe from
// the pool's threads.
class CountingHttpClient : public quarvex::HttpClient {
 public:
  quarvex::HttpResponse get(const std::string& url, const quarvex::Headers& headers) override {
    ++requests;
    return inner_.get(url, headers);
  }
  std::atomic<long> requests{0};

 private:
  quarvex::RetryingHttpClient inner_{
      std::make_shared<quarvex::CurlHttpClient>(quarvex::CurlOptions{.stop = &quarvex::stop_signal()}),
      quarvex::RetryPolicy::from_environment(), quarvex::stop_signal()};
};

class QuietProgress : public quarvex::ProgressSink {
 public:
  void line(const std::string&) override {}
  void detail(const std::string&) override {}
};

// The server in a child process. A byte on the command pipe is answered with a byte: 'c'
// switches it to the changed dataset, 'z' to answering at once, 'l' clears its request log and
// handling time; 'h' is answered with the handling time in microseconds. Closing the pipe ends it.
struct ServerChild {
  pid_t pid = 0;
  int commands = -1;
  int answers = -1;
  int port = -1;

  bool start(const Shape& shape, std::chrono::milliseconds delay) {
    int to_child[2];
    int from_child[2];
    if (pipe(to_child) != 0 || pipe(from_child) != 0) return false;
    pid = fork();
    if (pid == 0) {
      close(to_child[1]);
      close(from_child[0]);
      quarvex::test_support::FakeGitLab server(dataset(shape, false));
      server.set_answer_delay(delay);
      int p = server.port();
      if (write(from_child[1], &p, sizeof p) != sizeof p) _exit(1);
      char command;
      while (read(to_child[0], &command, 1) > 0) {
        if (command == 'c') server.set_dataset(dataset(shape, true));
        if (command == 'z') server.set_answer_delay(std::chrono::milliseconds(0));
        if (command == 'l') server.clear_log();
        if (command == 'h') {
          const long long micros =
              std::chrono::duration_cast<std::chrono::microseconds>(server.handling_time()).count();
          if (write(from_child[1], &micros, sizeof micros) != sizeof micros) break;
          continue;
        }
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
  double handling_seconds() {
    const char command = 'h';
    long long micros = 0;
    if (write(commands, &command, 1) != 1 || read(answers, &micros, sizeof micros) != sizeof micros) std::exit(1);
    return static_cast<double>(micros) / 1e6;
  }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port) + "/"; }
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

// A copy of the event logs, when MINING_BENCH_KEEP_LOGS asks for one.
void keep_logs(const std::filesystem::path& dir, const std::string& name) {
  const char* keep = std::getenv("MINING_BENCH_KEEP_LOGS");
  if (!keep || !*keep) return;
  namespace fs = std::filesystem;
  const fs::path target = fs::path(keep) / name;
  fs::remove_all(target);
  fs::create_directories(target);
  fs::copy(dir / "AnalysisResults/Event_Logs", target, fs::copy_options::recursive);
}

// The bench's folder, emptied, as the working directory, with the token for `url`.
std::filesystem::path fresh_folder(const std::string& url) {
  namespace fs = std::filesystem;
  fs::path dir = fs::temp_directory_path() / "quarvex-mining-bench";
  fs::remove_all(dir);
  fs::create_directories(dir);
  fs::current_path(dir);
  std::ofstream(dir / "token_info.json") << Json::array({{{"url", url}, {"token", "bench-token"}}}).dump();
  return dir;
}

// The process's one miner, asking `url` through `client`.
quarvex::GlProjectMiner& connected_miner(const std::string& url, std::shared_ptr<CountingHttpClient> client) {
  quarvex::platform().http = std::move(client);
  static QuietProgress quiet;
  quarvex::set_progress_sink(&quiet);
  std::cout.setstate(std::ios::failbit);  // the ready line is not part of the report
  auto& api = quarvex::ApiConnectionService::get_instance();
  std::cout.clear();
  api.set_gitlab_url(url);
  static quarvex::GlProjectMiner miner;
  return miner;
}

// The report out, the client and the server gone, the bench's folder removed.
void finish(ServerChild& server, const std::filesystem::path& dir) {
  std::fflush(stdout);
  quarvex::platform().http.reset();
  server.stop();
  std::filesystem::current_path(std::filesystem::temp_directory_path());
  std::filesystem::remove_all(dir);
}

double ms_per_request(const Run& run) { return run.cpu * 1000.0 / static_cast<double>(run.requests); }

// The figures of one shape; runs in a child process of its own, so its peak memory is its own.
int run_shape(const Shape& shape, int delay_ms, bool is_main) {
  namespace fs = std::filesystem;
  ServerChild server;
  if (!server.start(shape, std::chrono::milliseconds(delay_ms))) {
    std::fprintf(stderr, "mining_bench: the fake server did not start\n");
    return 1;
  }
  const std::string url = server.url();
  const fs::path dir = fresh_folder(url);
  auto client = std::make_shared<CountingHttpClient>();
  quarvex::GlProjectMiner& miner = connected_miner(url, client);

  const long baseline_kib = peak_rss_kib();
  const Run parallel = mine(miner, *client, "4");
  const long full_peak_kib = peak_rss_kib();
  const auto json_size = fs::file_size(dir / "AnalysisResults/Event_Logs/json/Event_Logs_bench_7.json");
  keep_logs(dir, std::string(shape.name) + "-full");
  miner.set_full_mining(true);
  server.tell('l');
  const Run sequential = mine(miner, *client, "1");
  const double handling = server.handling_seconds();
  Run remine;
  if (is_main) {
    miner.set_full_mining(false);
    server.tell('c');
    remine = mine(miner, *client, "4");
    keep_logs(dir, std::string(shape.name) + "-remine");
  }
  // CPU is counted with the server answering at once: waiting for a far server costs wake-ups
  // that are the machine's, not the miner's.
  server.tell('z');
  miner.set_full_mining(true);
  const Run at_once = mine(miner, *client, "4");
  const Run at_once_single = mine(miner, *client, "1");

  const std::string of = std::string("mining_bench") + (is_main ? "" : "_old_server");
  const char* on = is_main ? "" : ", a server without resource state and milestone events";
  if (is_main) {
    std::printf(
        "%s: %.3f (target <= 0.3: full-mine wall time with 4 connections over 1, "
        "%.1f s over %.1f s, %d ms per answer, %d issues)\n",
        of.c_str(), parallel.wall / sequential.wall, parallel.wall, sequential.wall, delay_ms, kIssues);
  }
  std::printf(
      "%s: %.3f (target <= 0.25: ms of CPU per request, %.2f s over %ld requests "
      "with 4 connections and the server answering at once%s; %.3f ms at %d ms per answer)\n",
      of.c_str(), ms_per_request(at_once), at_once.cpu, at_once.requests, on, ms_per_request(parallel), delay_ms);
  std::printf(
      "%s_1: %.3f (target <= 0.25: ms of CPU per request, %.2f s over %ld requests "
      "with 1 connection and the server answering at once%s; %.3f ms at %d ms per answer)\n",
      of.c_str(), ms_per_request(at_once_single), at_once_single.cpu, at_once_single.requests, on,
      ms_per_request(sequential), delay_ms);
  std::printf(
      "%s_wall: %.3f (target <= 1.1: full-mine wall time with 1 connection over the server's own "
      "handling time, %.1f s over %.1f s, %d ms per answer%s)\n",
      of.c_str(), sequential.wall / handling, sequential.wall, handling, delay_ms, on);
  std::printf(
      "%s_memory: %.2f (target <= 3: peak resident memory over JSON event log size, "
      "%ld KiB over %ju KiB; %ld KiB of it before mining%s)\n",
      of.c_str(), static_cast<double>(full_peak_kib) * 1024.0 / static_cast<double>(json_size), full_peak_kib,
      static_cast<std::uintmax_t>(json_size / 1024), baseline_kib, on);
  if (is_main) {
    std::printf(
        "%s: %.3f (target <= 0.05: re-mine requests over a full mine's, %ld over "
        "%ld, %d of %d issues changed)\n",
        of.c_str(), static_cast<double>(remine.requests) / static_cast<double>(parallel.requests), remine.requests,
        parallel.requests, kChanged, kIssues);
    std::printf(
        "%s: re-mine wall time over a full mine's %.3f (%.2f s over %.2f s, report "
        "only); peak memory after all runs %ld KiB\n",
        of.c_str(), remine.wall / parallel.wall, remine.wall, parallel.wall, peak_rss_kib());
  }
  std::printf(
      "%s_requests: %.2f (target <= 6: requests per issue in a full mine, %ld requests, "
      "%d issues%s)\n",
      of.c_str(), static_cast<double>(parallel.requests) / kIssues, parallel.requests, kIssues, on);
  finish(server, dir);
  return 0;
}

// A re-mine's own peak memory: a child process mines the project in full and ends, then this
// process, which has not mined before, re-mines it after 1 % of the issues changed.
int run_remine_memory() {
  namespace fs = std::filesystem;
  const Shape shape{"main", true};
  ServerChild server;
  if (!server.start(shape, std::chrono::milliseconds(0))) return 1;
  const fs::path dir = fresh_folder(server.url());
  const pid_t first = fork();
  if (first == 0) {
    auto client = std::make_shared<CountingHttpClient>();
    quarvex::GlProjectMiner& miner = connected_miner(server.url(), client);
    mine(miner, *client, "4");
    _exit(0);
  }
  int first_status = 0;
  if (first < 0 || waitpid(first, &first_status, 0) != first || !WIFEXITED(first_status) ||
      WEXITSTATUS(first_status) != 0) {
    return 1;
  }
  server.tell('c');
  auto client = std::make_shared<CountingHttpClient>();
  quarvex::GlProjectMiner& miner = connected_miner(server.url(), client);
  const long baseline_kib = peak_rss_kib();
  const Run remine = mine(miner, *client, "4");
  const auto json_size = fs::file_size(dir / "AnalysisResults/Event_Logs/json/Event_Logs_bench_7.json");
  std::printf(
      "mining_bench_remine_memory: %.2f (target <= 3: a re-mine's peak resident memory over JSON event log "
      "size, %ld KiB over %ju KiB; %ld KiB of it before mining, %ld requests)\n",
      static_cast<double>(peak_rss_kib()) * 1024.0 / static_cast<double>(json_size), peak_rss_kib(),
      static_cast<std::uintmax_t>(json_size / 1024), baseline_kib, remine.requests);
  finish(server, dir);
  return 0;
}

// Runs `work` in a child process and waits for it: its peak memory is its own.
bool in_child_process(const std::function<int()>& work) {
  std::fflush(stdout);
  const pid_t child = fork();
  if (child == 0) _exit(work());
  int status = 0;
  return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

int main() {
  const char* delay_text = std::getenv("MINING_BENCH_DELAY_MS");
  const int delay_ms = delay_text && *delay_text ? std::atoi(delay_text) : 15;
  // MINING_BENCH_SHAPES=main, old or remine runs one part only, for quick looks.
  const char* only = std::getenv("MINING_BENCH_SHAPES");
  int status = 0;
  for (const Shape& shape : {Shape{"main", true}, Shape{"old", false}}) {
    if (only && *only && std::string(only) != shape.name) continue;
    if (!in_child_process([&] { return run_shape(shape, delay_ms, shape.resource_events); })) status = 1;
  }
  if (!only || !*only || std::string(only) == "remine") {
    if (!in_child_process(run_remine_memory)) status = 1;
  }
  return status;
}
