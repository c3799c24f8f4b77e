// The single-project repository analysis (gitinspector report, repository and per-author figures)
// of two synthetic clones made by bench/make-synthetic-repo.sh: 6,000 commits by 800 authors and
// 20,000 commits by 50 authors. Each figure is set against the work no pass over `git log` can
// avoid: the gitinspector runs alone plus one plain `git log --shortstat --no-merges` per period.
//   repo_analysis_bench [CLONE]   (BENCH_BOXES: how many of the twelve monthly boxes to run)
// The blame cache lives in a folder of its own, emptied before the first run; the second run
// finds it filled.
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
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
    if (spec.argv.front().ends_with("gitinspector")) gitinspector_time += Clock::now() - start;
    ++children;
    return result;
  }
  Seconds gitinspector_time{0};
  int children = 0;

 private:
  quarvex::PosixProcessRunner real_;
};

struct Synthetic {
  std::string name;
  int commits, authors, files, spacing_seconds;
};

std::filesystem::path synthetic_clone(const std::filesystem::path& work, const Synthetic& shape) {
  std::filesystem::path clone = work / shape.name;
  if (std::filesystem::exists(clone / ".git")) return clone;
  std::string command = "bash '" QUARVEX_SOURCE_DIR "/bench/make-synthetic-repo.sh' " + std::to_string(shape.commits) +
                        " " + std::to_string(shape.authors) + " " + std::to_string(shape.files) + " '" +
                        clone.string() + "' " + std::to_string(shape.spacing_seconds) + " >/dev/null";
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
};

// What start_single_project_analysis does with a git folder, period by period.
Run analyse(TimingRunner& runner, const std::string& clone, const std::vector<Json>& periods) {
  quarvex::GitQuarvex git_quarvex;
  quarvex::RepoAnalyser repo_analyser;
  quarvex::UserAnalyser user_analyser;
  Json project_data = {{"_used_features", {{"_total_commits", 20000}, {"_merge_requests_merged", 0}}}};
  Run run;
  const Seconds gitinspector_before = runner.gitinspector_time;
  auto start = Clock::now();
  for (const Json& times : periods) {
    Json report = git_quarvex.mine_repo(times, clone).value();
    const quarvex::GitHistory history = quarvex::GitHistory::read(clone, times);
    Json repo = repo_analyser.get_git_repo_statistics("synthetic", history, project_data, report);
    auto users = user_analyser.get_git_user_statistics(history, report);
    run.authors = std::max(run.authors, users.first.size());
  }
  run.wall = Clock::now() - start;
  run.gitinspector = runner.gitinspector_time - gitinspector_before;
  return run;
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

  const Run first_whole = analyse(runner, clone.string(), whole);
  const Run first_boxes = analyse(runner, clone.string(), boxes);
  const Run second_whole = analyse(runner, clone.string(), whole);
  const Run second_boxes = analyse(runner, clone.string(), boxes);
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
      bench_clone(*runner, "clone", std::filesystem::absolute(argv[1]), work);
    } else {
      // 6,000 commits spread over a year; 20,000 an hour apart.
      for (const Synthetic& shape :
           {Synthetic{"800_authors", 6000, 800, 1000, 5256}, Synthetic{"50_authors", 20000, 50, 2000, 3600}}) {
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
