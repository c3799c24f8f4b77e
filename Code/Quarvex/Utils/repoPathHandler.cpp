#include "Quarvex/Utils/repoPathHandler.hpp"

#include "Quarvex/Platform/Platform.hpp"
#include "Quarvex/Utils/Errors.hpp"

namespace quarvex {
namespace {
int constructions = 0;
const char* const DIALOG_TITLE = "Select git repository";  // the wiki dialog bears the same title

std::string choose_folder() { return folder_dialog().choose(DIALOG_TITLE).value_or(""); }
}  // namespace

RepoPathHandler& RepoPathHandler::get_instance() {
  static RepoPathHandler instance;
  return instance;
}

RepoPathHandler::RepoPathHandler() {
  if (++constructions > 1) throw SingletonError();
}

std::string RepoPathHandler::set_git_path() {
  git_path_ = choose_folder();
  return *git_path_;
}

std::string RepoPathHandler::set_wiki_path() {
  wiki_path_ = choose_folder();
  return *wiki_path_;
}

}  // namespace quarvex
