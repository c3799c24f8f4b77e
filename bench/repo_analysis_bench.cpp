// The single-project repository analysis (gitinspector report, repository and per-author figures)
// of three synthetic clones: made by bench/make-synthetic-repo.sh, 6,000 commits by 800 authors and
// 20,000 commits by 50 authors; made by bench/make-realistic-repo.sh, 10,000 commits by 400 authors
// with merges, renames and several file types. Each figure is set against the work no pass over
// `git log` can avoid: the gitinspector runs alone plus one plain `git log --shortstat --no-merges`
// per period; the first whole-history run also against that one pass alone, and the CPU time of the
// history pass and its figures against git's.
//   repo_analysis_bench [CLONE...]   (BENCH_BOXES: how many of the twelve monthly boxes to run;
//   BENCH_OWN_CPU_ONLY: only the CPU figure, without gitinspector; BENCH_DUMP_DIR: see dump())
// The caches live in a folder of their own, emptied before the first run; the second run finds
// them filled.
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <mutex>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>

#include "Quarvex/Analysers/GitHistory.hpp"
#include "Quarvex/Analysers/RepoAnalyser.hpp"
#include "Quarvex/Analysers/UserAnalyser.hpp"
#include "Quarvex/Miners/GitQuarvex.hpp"
#include "Quarvex/Platform/Platform.hpp"

namespace {

using quarvex::Json;
using Clock = std::chrono::steady_clock;
using Seconds = std::chrono::duration<double>;

// Runs children as usual and adds up the time spent waiting for gitinspector.
class TimingRunner : public quarvex::ProcessRunner {
 public:
  quarvex::ProcessResult run(const quarvex::ProcessSpec& spec) override {
    auto start = Clock::now();
    auto result = real_.run(spec);
    std::lock_guard lock(mutex_);
    if (spec.argv.front().ends_with("gitinspector")) gitinspector_time_ += Clock::now() - start;
    return result;
  }
  Seconds gitinspector_time() {
    std::lock_guard lock(mutex_);
    return gitinspector_time_;
  }

 private:
  quarvex::PosixProcessRunner real_;
  std::mutex mutex_;
  Seconds gitinspector_time_{0};
};

struct Synthetic {
  std::string name;
  std::string script;  // in bench/
  int commits, authors, files;
  std::string spacing_seconds;  // "" for the script's own
};

std::filesystem::path synthetic_clone(const std::filesystem::path& work, const Synthetic& shape) {
  std::filesystem::path clone = work / shape.name;
  if (std::filesystem::exists(clone / ".git")) return clone;
  std::string command = "bash '" QUARVEX_SOURCE_DIR "/bench/" + shape.script + "' " + std::to_string(shape.commits) +
                        " " + std::to_string(shape.authors) + " " + std::to_string(shape.files) + " '" +
                        clone.string() + "' " + shape.spacing_seconds + " >/dev/null";
  if (std::system(command.c_str()) != 0) throw std::runtime_error("cannot build the synthetic clone");
  return clone;
}

// Twelve calendar months from July 2017, where the synthetic histories begin.
std::vector<Json> monthly_boxes() {
  std::vector<Json> boxes;
  auto month_start = [](int index) {
    int year = 2017 + (6 + index) / 12, month = (6 + index) % 12 + 1;
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-01T00:00:00.000Z", year, month);
    return std::string(text);
  };
  const char* limit = std::getenv("BENCH_BOXES");
  const int count = limit ? std::clamp(std::atoi(limit), 1, 12) : 12;
  for (int i = 0; i < count; ++i) boxes.push_back({{"fromVal", month_start(i)}, {"toVal", month_start(i + 1)}});
  return boxes;
}

struct Run {
  Seconds wall{0};
  Seconds gitinspector{0};
  std::size_t authors = 0;
  Json last_report;
};

Seconds cpu_seconds(const timeval& user, const timeval& system) {
  return Seconds(user.tv_sec + system.tv_sec + (user.tv_usec + system.tv_usec) / 1e6);
}

// User and system time of this process and of its ended children (and theirs).
std::pair<Seconds, Seconds> cpu_so_far() {
  rusage self{}, children{};
  getrusage(RUSAGE_SELF, &self);
  getrusage(RUSAGE_CHILDREN, &children);
  return {cpu_seconds(self.ru_utime, self.ru_stime), cpu_seconds(children.ru_utime, children.ru_stime)};
}

// With BENCH_DUMP_DIR set, what a run made: NAME-PERIOD-{report,repo,users,group}.json, for `cmp`
// between builds and between a first and a repeated run.
void dump(const std::string& name, std::size_t period, const std::vector<std::pair<std::string, const Json*>>& parts) {
  const char* folder = std::getenv("BENCH_DUMP_DIR");
  if (!folder || !*folder) return;
  std::filesystem::create_directories(folder);
  for (const auto& [part, json] : parts) {
    std::ofstream(std::filesystem::path(folder) / (name + "-" + std::to_string(period) + "-" + part + ".json"),
                  std::ios::binary)
        << json->dump();
  }
}

// What start_single_project_analysis does with a git folder, period by period.
Run analyse(TimingRunner& runner, const std::string& clone, const std::vector<Json>& periods,
            const std::string& dump_name) {
  quarvex::GitQuarvex git_quarvex;
  quarvex::RepoAnalyser repo_analyser;
  quarvex::UserAnalyser user_analyser;
  Json project_data = {{"_used_features", {{"_total_commits", 20000}, {"_merge_requests_merged", 0}}}};
  Run run;
  const Seconds gitinspector_before = runner.gitinspector_time();
  auto start = Clock::now();
  for (std::size_t period = 0; period < periods.size(); ++period) {
    const Json& times = periods[period];
    auto [report, history] = quarvex::GitHistory::read_during(
        clone, times, [&] { return git_quarvex.mine_repo(times, clone).value(); });
    Json repo = repo_analyser.get_git_repo_statistics("synthetic", history, project_data, report);
    auto users = user_analyser.get_git_user_statistics(history, report);
    run.authors = std::max(run.authors, users.first.size());
    dump(dump_name, period, {{"report", &report}, {"repo", &repo}, {"users", &users.first}, {"group", &users.second}});
    run.last_report = std::move(report);
  }
  run.wall = Clock::now() - start;
  run.gitinspector = runner.gitinspector_time() - gitinspector_before;
  return run;
}

// The part of a whole-history analysis that is ours and not gitinspector's: the history pass and
// the figures from it, without the log cache. Returns our CPU time and git's.
std::pair<Seconds, Seconds> own_and_git_cpu(const std::string& clone, const Json& report) {
  setenv("QUARVEX_GIT_LOG_CACHE_MB", "0", 1);
  quarvex::RepoAnalyser repo_analyser;
  quarvex::UserAnalyser user_analyser;
  Json project_data = {{"_used_features", {{"_total_commits", 20000}, {"_merge_requests_merged", 0}}}};
  const auto [own_before, git_before] = cpu_so_far();
  const quarvex::GitHistory history = quarvex::GitHistory::read(clone, Json::array());
  Json repo = repo_analyser.get_git_repo_statistics("synthetic", history, project_data, report);
  auto users = user_analyser.get_git_user_statistics(history, report);
  const auto [own_after, git_after] = cpu_so_far();
  unsetenv("QUARVEX_GIT_LOG_CACHE_MB");
  return {own_after - own_before, git_after - git_before};
}

// One plain pass per period, the least any analysis of the same commits must wait for.
Seconds plain_log_passes(const std::string& clone, const std::vector<Json>& periods) {
  quarvex::PosixProcessRunner runner;
  auto start = Clock::now();
  for (const Json& times : periods) {
    std::vector<std::string> argv{"git", "log", "--shortstat", "--no-merges"};
    if (times.is_object()) {
      argv.push_back("--since=" + times["fromVal"].get<std::string>());
      argv.push_back("--until=" + times["toVal"].get<std::string>());
    }
    runner.run({.argv = argv, .cwd = clone, .extra_env = {{"LC_ALL", "C"}}});
  }
  return Clock::now() - start;
}

void print_ratio(const std::string& name, double ratio, const char* target, const std::string& detail) {
  std::printf("%s: %.2f (target %s: %s)\n", name.c_str(), ratio, target, detail.c_str());
}

std::string seconds(Seconds s) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f s", s.count());
  return text;
}

void bench_clone(TimingRunner& runner, const std::string& label, const std::filesystem::path& clone,
                 const std::filesystem::path& work) {
  const std::filesystem::path cache = work / ("cache-" + label);
  std::filesystem::remove_all(cache);
  setenv("XDG_CACHE_HOME", cache.c_str(), 1);
  const std::vector<Json> whole{Json::array()};
  const std::vector<Json> boxes = monthly_boxes();
  if (std::getenv("BENCH_OWN_CPU_ONLY")) {  // quick: no gitinspector, a report that failed
    const Json failed_report = {{"gitinspector", {{"exception", "not run"}}}};
    own_and_git_cpu(clone.string(), failed_report);  // git's files in the page cache
    const auto [own, git] = own_and_git_cpu(clone.string(), failed_report);
    print_ratio("repo_analysis_own_cpu_" + label, own / git, "<= 0.2",
                seconds(own) + " CPU of our own against " + seconds(git) + " of git's, without gitinspector");
    return;
  }

  const Run first_whole = analyse(runner, clone.string(), whole, label + "-first-whole");
  const Run first_boxes = analyse(runner, clone.string(), boxes, label + "-first-boxes");
  const Run second_whole = analyse(runner, clone.string(), whole, label + "-second-whole");
  const Run second_boxes = analyse(runner, clone.string(), boxes, label + "-second-boxes");
  const Seconds log_whole = plain_log_passes(clone.string(), whole);
  const Seconds log_boxes = plain_log_passes(clone.string(), boxes);

  const Seconds whole_floor = first_whole.gitinspector + log_whole;
  print_ratio("repo_analysis_whole_" + label, first_whole.wall / whole_floor, "<= 1.5",
              seconds(first_whole.wall) + " against " + seconds(first_whole.gitinspector) + " gitinspector + " +
                  seconds(log_whole) + " git log; " + std::to_string(first_whole.authors) + " authors");
  const Seconds boxes_floor = first_boxes.gitinspector + log_boxes;
  print_ratio("repo_analysis_boxes_" + label, first_boxes.wall / boxes_floor, "<= 1.5",
              seconds(first_boxes.wall) + " for " + std::to_string(boxes.size()) + " boxes against " +
                  seconds(first_boxes.gitinspector) + " gitinspector + " + seconds(log_boxes) + " git log");
  const Seconds first = first_whole.wall + first_boxes.wall, second = second_whole.wall + second_boxes.wall;
  print_ratio("repo_analysis_repeat_" + label, second / first, "<= 0.3",
              seconds(second) + " again against " + seconds(first) + " at first, whole history and boxes");
  print_ratio("repo_analysis_first_vs_log_" + label, first_whole.wall / log_whole, "<= 2.0",
              seconds(first_whole.wall) + " whole history at first against " + seconds(log_whole) +
                  " for one git log --shortstat");
  const auto [own, git] = own_and_git_cpu(clone.string(), first_whole.last_report);
  print_ratio("repo_analysis_own_cpu_" + label, own / git, "<= 0.2",
              seconds(own) + " CPU of our own against " + seconds(git) +
                  " of git's, history pass and figures of the whole history");
}

}  // namespace

int main(int argc, char** argv) {
  try {
    std::filesystem::path work = std::filesystem::temp_directory_path() / "quarvex-repo-analysis-bench";
    std::filesystem::create_directories(work / "AnalysisResults");
    std::filesystem::current_path(work);
    if (!std::getenv("QUARVEX_GITINSPECTOR")) {
      setenv("QUARVEX_GITINSPECTOR", (quarvex::executable_dir().parent_path() / "gitinspector").c_str(), 1);
    }
    auto runner = std::make_shared<TimingRunner>();
    quarvex::platform().processes = runner;

    if (argc > 1) {
      for (int i = 1; i < argc; ++i) {
        const std::filesystem::path clone = std::filesystem::absolute(argv[i]);
        bench_clone(*runner, "clone_" + clone.filename().string(), clone, work);
      }
    } else {
      // 6,000 commits spread over a year; 20,000 an hour apart; 10,000 over three and a half years.
      for (const Synthetic& shape : {Synthetic{"800_authors", "make-synthetic-repo.sh", 6000, 800, 1000, "5256"},
                                     Synthetic{"50_authors", "make-synthetic-repo.sh", 20000, 50, 2000, "3600"},
                                     Synthetic{"realistic", "make-realistic-repo.sh", 10000, 400, 1500, ""}}) {
        bench_clone(*runner, shape.name, synthetic_clone(work, shape), work);
      }
    }
    rusage self{}, children{};
    getrusage(RUSAGE_SELF, &self);
    getrusage(RUSAGE_CHILDREN, &children);
    std::printf("repo_analysis peak memory: %.1f MB (largest child %.1f MB)\n", self.ru_maxrss / 1024.0,
                children.ru_maxrss / 1024.0);
    return 0;
  } catch (const std::exception& e) {
    std::cerr << "repo_analysis_bench: " << e.what() << std::endl;
    return 1;
  }
}
