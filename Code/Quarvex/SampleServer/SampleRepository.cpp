#include "Quarvex/SampleServer/SampleRepository.hpp"

#include "Quarvex/Platform/GitCommand.hpp"
#include "Quarvex/Utils/Errors.hpp"
#include "Quarvex/Utils/AtomicFile.hpp"

namespace quarvex {
namespace {

void run_git(const GitCommand& git, std::vector<std::string> arguments,
             std::optional<std::filesystem::path> input = std::nullopt) {
  const std::string what = "git " + arguments.front();
  ProcessResult result =
      git.run({.arguments = std::move(arguments), .capture_stderr = true, .stdin_file = std::move(input)});
  if (result.exit_code != 0) {
    throw QuarvexError("Cannot make the sample repository: " + what +
                       " failed: " + result.err.substr(0, result.err.find('\n')));
  }
}

void point_origin_at(const std::filesystem::path& repository, const std::string& url, ProcessRunner& runner) {
  GitCommand git(runner, repository);
  run_git(git, {"config", "remote.origin.url", url});
  run_git(git, {"config", "remote.origin.fetch", "+refs/heads/*:refs/remotes/origin/*"});
}

// A link (or a .git file pointing elsewhere) in a clone's place would have git change a
// repository of the user's: only real folders are taken for the clone.
bool is_real_folder(const std::filesystem::path& path) {
  const std::filesystem::file_status status = std::filesystem::symlink_status(path);
  return status.type() == std::filesystem::file_type::directory;
}

void ensure_repository(const std::filesystem::path& target, const SampleHistory& history, const std::string& url,
                       ProcessRunner& runner) {
  const auto there = [](const std::filesystem::path& path) {
    return std::filesystem::exists(std::filesystem::symlink_status(path));
  };
  if ((there(target) && !is_real_folder(target)) || (there(target / ".git") && !is_real_folder(target / ".git"))) {
    throw QuarvexError("Cannot use the sample repository " + target.string() +
                       ": it is a symbolic link or has a .git of another kind than a folder. "
                       "Remove it, and the next start makes it afresh.");
  }
  if (!there(target / ".git")) make_sample_repository(target, history, runner);
  point_origin_at(target, url, runner);
}

}  // namespace

void make_sample_repository(const std::filesystem::path& target, const SampleHistory& history, ProcessRunner& runner) {
  const std::filesystem::path partial = target.string() + ".partial";
  const std::filesystem::path stream = target.string() + ".fast-import";
  std::filesystem::remove_all(partial);
  std::filesystem::create_directories(partial);
  write_file_atomically(stream, fast_import_stream(history));
  GitCommand git(runner, partial);
  run_git(git, {"init", "-q", "-b", history.default_branch});
  run_git(git, {"fast-import", "--quiet"}, stream);
  run_git(git, {"reset", "-q", "--hard", history.default_branch});
  std::filesystem::remove(stream);
  std::filesystem::rename(partial, target);
}

SampleClones prepare_sample_clones(const std::filesystem::path& folder, const std::string& project_url,
                                   ProcessRunner& runner) {
  SampleClones clones{folder / "tidepool", folder / "tidepool.wiki"};
  ensure_repository(clones.git, sample_project_history(), project_url + ".git", runner);
  ensure_repository(clones.wiki, sample_wiki_history(), project_url + ".wiki.git", runner);
  return clones;
}

}  // namespace quarvex
