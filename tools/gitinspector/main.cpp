// gitinspector: a JSON report of a local git repository's authors, surviving lines and file types.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <thread>

#include "BlameCache.hpp"
#include "GitReader.hpp"
#include "Options.hpp"
#include "Quarvex/Platform/Clock.hpp"
#include "Quarvex/Platform/ProcessRunner.hpp"
#include "ReportBuilder.hpp"
#include "ReportWriter.hpp"

namespace {

// Parallel blame runs; QUARVEX_GITINSPECTOR_JOBS overrides (the benchmark compares 1 with the default).
unsigned blame_jobs() {
  if (const char* text = std::getenv("QUARVEX_GITINSPECTOR_JOBS")) {
    int jobs = std::atoi(text);
    if (jobs > 0) return static_cast<unsigned>(jobs);
  }
  return std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
}

// The blame cache's bound in MiB; QUARVEX_GITINSPECTOR_CACHE_MB overrides, 0 turns the cache off.
std::optional<gitinspector::BlameCache> blame_cache(const std::filesystem::path& repository_root) {
  long megabytes = 512;
  if (const char* text = std::getenv("QUARVEX_GITINSPECTOR_CACHE_MB"); text && *text) megabytes = std::atol(text);
  auto folder = gitinspector::BlameCache::default_folder(repository_root);
  if (megabytes <= 0 || !folder) return std::nullopt;
  auto opened = gitinspector::BlameCache::open(*folder, static_cast<std::uintmax_t>(megabytes) << 20);
  if (!opened.cache) std::cerr << "gitinspector: no blame cache: " << opened.refusal << "\n";
  return std::move(opened.cache);
}

int run(const std::vector<std::string>& args) {
  using namespace gitinspector;
  ParsedArguments parsed = parse_arguments(args);
  if (!parsed.error.empty()) {
    std::cerr << "gitinspector: " << parsed.error << "\nTry `gitinspector --help' for more information.\n";
    return 2;
  }
  const Options& options = parsed.options;
  std::error_code ec;
  std::filesystem::path folder = std::filesystem::absolute(options.folders.empty() ? "." : options.folders[0], ec);
  if (ec || !std::filesystem::is_directory(folder, ec)) {
    std::cerr << "gitinspector: no such folder: \"" << folder.string() << "\"\n";
    return 1;
  }
  // The real runner and clock directly: the platform bundle would also load the HTTP client.
  quarvex::PosixProcessRunner runner;
  auto repository = GitReader::locate(runner, folder);
  if (!repository) {
    std::cerr << "Error processing git repository at \"" << folder.string() << "\".\n";
    return 1;
  }
  if (options.help) {
    std::cout << usage_text();
    return 0;
  }
  if (options.version) {
    std::cout << "gitinspector " << kVersion << " (JSON report)\n";
    return 0;
  }
  GitReader git(runner, repository->root, blame_jobs());
  const auto cache = blame_cache(repository->root);
  if (cache) git.use_blame_cache(&*cache);
  const auto log_cache = quarvex::GitLogCache::for_user(repository->root);
  if (log_cache) git.use_log_cache(&*log_cache);
  std::string text = write_report(build_report(git, *repository, options, quarvex::SystemClock()));
  if (cache) cache->trim();
  std::cout << text << std::flush;
  return std::cout ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return run(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const std::exception& e) {
    std::cerr << "gitinspector: " << e.what() << "\n";
    return 1;
  }
}
