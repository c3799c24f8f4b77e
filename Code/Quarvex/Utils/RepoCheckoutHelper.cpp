#include "Quarvex/Utils/RepoCheckoutHelper.hpp"

#include <filesystem>

#include "Quarvex/Platform/GitCommand.hpp"
#include "Quarvex/Platform/Platform.hpp"
#include "Quarvex/Utils/Errors.hpp"

namespace quarvex {
namespace {
int constructions = 0;

bool is_inside(const std::filesystem::path& folder, const std::filesystem::path& top) {
  auto f = folder.begin();
  for (auto t = top.begin(); t != top.end(); ++t, ++f) {
    if (t->empty()) continue;  // the trailing "" of a path ending in '/'
    if (f == folder.end() || *f != *t) return false;
  }
  return true;
}

// A repository's core.worktree can point anywhere: a checkout there would write into a folder
// the user never chose.
void refuse_foreign_work_tree(const GitCommand& git, const std::string& path) {
  auto top = git.run({.arguments = {"rev-parse", "--show-toplevel"}, .capture_stderr = true});
  std::string text = top.out.substr(0, top.out.find('\n'));
  if (top.exit_code != 0 || text.empty()) return;  // no work tree: the checkout fails by itself
  std::error_code error;
  const auto chosen = std::filesystem::weakly_canonical(path, error);
  const auto work_tree = std::filesystem::weakly_canonical(text, error);
  if (!is_inside(chosen, work_tree)) {
    throw QuarvexError("The git folder " + path + " has its work tree elsewhere (" + text +
                       ", set by its core.worktree); no branch is checked out there");
  }
}
}  // namespace

RepoCheckoutHelper& RepoCheckoutHelper::get_instance() {
  static RepoCheckoutHelper instance;
  return instance;
}

RepoCheckoutHelper::RepoCheckoutHelper() {
  if (++constructions > 1) throw SingletonError();
}

std::string real_branch_name(const std::string& stored_name) {
  std::string name;
  for (std::size_t i = 0; i < stored_name.size(); ++i) {
    if (stored_name.compare(i, 3, "%23") == 0) {
      name += '#';
      i += 2;
    } else {
      name += stored_name[i];
    }
  }
  return name;
}

void RepoCheckoutHelper::checkout_branch_on_patch(const std::string& path) const {
  if (path.empty() || !branch_name_ || branch_name_->empty()) return;
  std::string name = real_branch_name(*branch_name_);
  if (name.front() == '-') return;
  const GitCommand git(process_runner(), path);
  refuse_foreign_work_tree(git, path);
  // "--" ends the revisions: a branch named like a file never touches that file.
  git.run({.arguments = {"checkout", name, "--"}, .capture_stderr = true, .ends_on_stop = false});
}

}  // namespace quarvex
