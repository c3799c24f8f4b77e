#include "Quarvex/Utils/RepoCheckoutHelper.hpp"

#include "Quarvex/Platform/GitCommand.hpp"
#include "Quarvex/Platform/Platform.hpp"
#include "Quarvex/Utils/Errors.hpp"

namespace quarvex {
namespace {
int constructions = 0;
}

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
  // "--" ends the revisions: a branch named like a file never touches that file.
  GitCommand(process_runner(), path).run({.arguments = {"checkout", name, "--"}, .capture_stderr = true});
}

}  // namespace quarvex
