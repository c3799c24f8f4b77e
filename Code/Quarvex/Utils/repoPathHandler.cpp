#include "Quarvex/Utils/repoPathHandler.hpp"

#include "Quarvex/Platform/Platform.hpp"
#include "Quarvex/Utils/Errors.hpp"

namespace quarvex {
namespace {
int constructions = 0;
const char* const DIALOG_TITLE = "Select git repository";  // the wiki dialog bears the same title

std::string choose_folder(std::optional<std::string>& kept) {
  if (std::optional<std::string> chosen = folder_dialog().choose(DIALOG_TITLE)) kept = std::move(chosen);
  return kept.value_or("");
}
}  // namespace

RepoPathHandler& RepoPathHandler::get_instance() {
  static RepoPathHandler instance;
  return instance;
}

RepoPathHandler::RepoPathHandler() {
  if (++constructions > 1) throw SingletonError();
}

std::string RepoPathHandler::set_git_path() { return choose_folder(git_path_); }

std::string RepoPathHandler::set_wiki_path() { return choose_folder(wiki_path_); }

}  // namespace quarvex
