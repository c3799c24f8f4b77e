#include "GitReader.hpp"

#include <atomic>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <sstream>
#include <thread>

#include "Md5.hpp"
#include "Quarvex/Utils/Errors.hpp"
#include "Quarvex/Utils/TextFile.hpp"
#include "SourceLines.hpp"

namespace gitinspector {
namespace {

// Pathspecs are file names, never patterns.
quarvex::GitRun git_run(std::vector<std::string> args) {
  return {.arguments = std::move(args), .extra_env = {{"GIT_LITERAL_PATHSPECS", "1"}}, .capture_stderr = true};
}

std::string first_line(const std::string& text) { return text.substr(0, text.find('\n')); }

}  // namespace

void run_parallel(std::size_t count, unsigned jobs, const std::function<void(std::size_t)>& task) {
  std::atomic<std::size_t> next{0};
  std::exception_ptr failure;
  std::mutex failure_mutex;
  auto worker = [&] {
    for (std::size_t i = next++; i < count; i = next++) {
      try {
        task(i);
      } catch (...) {
        std::lock_guard lock(failure_mutex);
        if (!failure) failure = std::current_exception();
        next = count;
      }
    }
  };
  std::size_t threads = std::min<std::size_t>(std::max(1u, jobs), count);
  std::vector<std::thread> pool;
  for (std::size_t t = 1; t < threads; ++t) pool.emplace_back(worker);
  worker();
  for (auto& thread : pool) thread.join();
  if (failure) std::rethrow_exception(failure);
}

std::optional<Repository> GitReader::locate(quarvex::ProcessRunner& runner, const std::filesystem::path& folder) {
  std::filesystem::path root;
  const quarvex::GitCommand git(runner, folder);
  if (auto top = git.run(git_run({"rev-parse", "--show-toplevel"})); top.exit_code == 0) {
    root = first_line(top.out);
  } else {
    auto bare = git.run(git_run({"rev-parse", "--is-bare-repository", "--absolute-git-dir"}));
    std::string output = bare.out;  // "true\nGITDIR\n"
    if (bare.exit_code != 0 || !output.starts_with("true\n")) return std::nullopt;
    root = first_line(output.substr(5));
  }
  return Repository{root, root.filename().string()};
}

GitReader::GitReader(quarvex::ProcessRunner& runner, std::filesystem::path root, unsigned jobs)
    : git_(runner, root), root_(std::move(root)), jobs_(jobs) {}

quarvex::ProcessResult GitReader::git(std::vector<std::string> args, bool must_succeed) {
  std::string command = args.empty() ? "" : args[0];
  auto result = git_.run(git_run(std::move(args)));
  if (must_succeed && result.exit_code != 0) {
    throw quarvex::QuarvexError("git " + command + " failed: " + first_line(result.err));
  }
  return result;
}

std::vector<Commit> GitReader::log(const std::optional<std::string>& since, const std::optional<std::string>& until) {
  std::vector<std::string> args{"log",
                                "-z",
                                "--numstat",
                                "-w",
                                "--no-merges",
                                "--no-color",
                                "--no-show-signature",
                                "--no-textconv",
                                "--no-ext-diff",
                                "--date=short",
                                kLogFormat};
  if (since) args.push_back("--since=" + *since);
  if (until) args.push_back("--until=" + *until);
  args.insert(args.end(), {"HEAD", "--"});
  auto result = log_cache_ && quarvex::dates_are_fixed(args) ? log_cache_->run(git_, git_run(std::move(args)))
                                                             : git(std::move(args), false);
  if (result.exit_code == 0) return parse_log(result.out);
  // A repository without commits has nothing to report; any other failure is one.
  if (git({"rev-parse", "--verify", "-q", "HEAD^{commit}"}, false).exit_code != 0) return {};
  throw quarvex::QuarvexError("git log failed: " + first_line(result.err));
}

std::vector<std::string> GitReader::tree(const std::string& revision) {
  return parse_tree(git({"ls-tree", "-r", "-z", "--full-tree", revision}).out);
}

std::vector<BlamedFile> GitReader::blame(const std::string& revision, const std::vector<std::string>& paths,
                                         const std::optional<std::string>& since) {
  // --root: a root commit inside the time box is not a boundary; lines from before the box are.
  std::vector<std::string> options{"blame", "--porcelain", "-w", "--root", "--no-textconv"};
  if (since) options.push_back("--since=" + *since);
  const std::string key = blame_cache_ && !paths.empty() ? blame_cache_key(revision, options) : "";
  std::vector<BlamedFile> files(paths.size());
  run_parallel(paths.size(), jobs_, [&](std::size_t i) {
    auto run = [&] {
      std::vector<std::string> args = options;
      args.insert(args.end(), {revision, "--", paths[i]});
      return git(std::move(args)).out;
    };
    files[i] = {paths[i], parse_blame(blame_cache_ ? blame_cache_->find_or_run(key + paths[i], run) : run())};
  });
  return files;
}

std::string GitReader::blame_cache_key(const std::string& revision, const std::vector<std::string>& options) {
  std::string key = first_line(git({"rev-parse", "--verify", revision + "^{commit}"}).out);
  for (const std::string& option : options) key += '\0' + option;
  key += '\0' + git({"config", "--get-regexp", "^(mailmap|blame)\\.|^core\\.usereplacerefs$"}, false).out;
  key += '\0' + history_rewrites();
  // Like git, a .mailmap that is a symbolic link is no .mailmap.
  std::error_code ec;
  const auto mailmap = root_ / ".mailmap";
  const bool linked = std::filesystem::is_symlink(std::filesystem::symlink_status(mailmap, ec));
  key += '\0' + md5_hex(linked ? "" : quarvex::read_whole_file(mailmap).value_or(""));
  return key + '\0';
}

// The same commit blames otherwise once a shallow history is deepened, a commit is replaced or a
// graft gives it other parents: each of these is part of the key.
std::string GitReader::history_rewrites() {
  std::string rewrites = git({"replace", "--list", "--format=long"}, false).out;
  for (const char* setting : {"GIT_NO_REPLACE_OBJECTS", "GIT_REPLACE_REF_BASE", "GIT_GRAFT_FILE"}) {
    const char* value = std::getenv(setting);
    rewrites += '\0' + std::string(value ? value : "");
  }
  std::istringstream files(git({"rev-parse", "--git-path", "shallow", "--git-path", "info/grafts"}, false).out);
  for (std::string file; std::getline(files, file);) {
    const std::filesystem::path path = root_ / file;  // an absolute path stays itself
    rewrites += '\0' + md5_hex(quarvex::read_whole_file(path).value_or(""));
  }
  return rewrites;
}

std::vector<FileText> GitReader::read_files(const std::string& revision, const std::vector<std::string>& paths) {
  std::vector<FileText> files(paths.size());
  run_parallel(paths.size(), jobs_, [&](std::size_t i) {
    files[i] = {paths[i], split_lines(git({"cat-file", "blob", revision + ":" + paths[i]}).out)};
  });
  return files;
}

}  // namespace gitinspector
