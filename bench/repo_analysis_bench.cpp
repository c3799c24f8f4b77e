// The whole-history repository analysis of a synthetic clone (20,000 commits by 50 authors,
// 2,000 files, made by bench/make-synthetic-repo.sh): its wall time over the wall time of the
// child processes it waits for (git, gitinspector), and peak resident memory.
//   repo_analysis_bench [CLONE]     (BENCH_COMMITS etc. change the synthetic size)
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>

#include "Quarvex/Analysers/RepoAnalyser.hpp"
#include "Quarvex/Analysers/UserAnalyser.hpp"
#include "Quarvex/Miners/GitQuarvex.hpp"
#include "Quarvex/Platform/Platform.hpp"

namespace {

using quarvex::Json;
using Clock = std::chrono::steady_clock;

// Runs children as usual and adds up the time spent waiting for them.
class TimingRunner : public quarvex::ProcessRunner {
 public:
  quarvex::ProcessResult run(const quarvex::ProcessSpec& spec) override {
    auto start = Clock::now();
    auto result = real_.run(spec);
    child_time += Clock::now() - start;
    ++children;
    return result;
  }
  std::chrono::duration<double> child_time{0};
  int children = 0;

 private:
  quarvex::PosixProcessRunner real_;
};

std::string env_or(const char* name, const char* fallback) {
  const char* value = std::getenv(name);
  return value && *value ? value : fallback;
}

std::filesystem::path synthetic_clone(const std::filesystem::path& work) {
  std::filesystem::path clone = work / "synthetic";
  if (std::filesystem::exists(clone / ".git")) return clone;
  std::string command = "bash '" QUARVEX_SOURCE_DIR "/bench/make-synthetic-repo.sh' " +
                        env_or("BENCH_COMMITS", "20000") + " " + env_or("BENCH_AUTHORS", "50") + " " +
                        env_or("BENCH_FILES", "2000") + " '" + clone.string() + "' >/dev/null";
  if (std::system(command.c_str()) != 0) throw std::runtime_error("cannot build the synthetic clone");
  return clone;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    std::filesystem::path work = std::filesystem::temp_directory_path() / "quarvex-repo-analysis-bench";
    std::filesystem::create_directories(work / "AnalysisResults");
    std::filesystem::path clone = argc > 1 ? std::filesystem::path(argv[1]) : synthetic_clone(work);
    std::filesystem::current_path(work);
    if (!std::getenv("QUARVEX_GITINSPECTOR")) {
      setenv("QUARVEX_GITINSPECTOR", (quarvex::executable_dir().parent_path() / "gitinspector").c_str(), 1);
    }
    auto runner = std::make_shared<TimingRunner>();
    quarvex::platform().processes = runner;

    quarvex::GitQuarvex git_quarvex;
    quarvex::RepoAnalyser repo_analyser;
    quarvex::UserAnalyser user_analyser;
    Json project_data = {{"_used_features", {{"_total_commits", 20000}, {"_merge_requests_merged", 0}}}};
    auto start = Clock::now();
    Json report = git_quarvex.mine_repo(Json::array(), clone.string()).value();
    Json repo = repo_analyser.get_git_repo_statistics("synthetic", Json::array(), clone.string(), project_data, report);
    auto users = user_analyser.get_git_user_statistics(Json::array(), clone.string(), report);
    std::chrono::duration<double> total = Clock::now() - start;

    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    double ratio = total.count() / runner->child_time.count();
    std::printf("repo_analysis: %.2f (target <= 1.2: %.2f s in all, %.2f s in %d child processes; "
                "%zu authors; peak memory %.1f MB)\n",
                ratio, total.count(), runner->child_time.count(), runner->children, users.first.size(),
                usage.ru_maxrss / 1024.0);
    return 0;
  } catch (const std::exception& e) {
    std::cerr << "repo_analysis_bench: " << e.what() << std::endl;
    return 1;
  }
}
