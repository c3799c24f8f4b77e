#pragma once
#include <optional>
#include <string>

namespace quarvex {

// The local folders of the project's git and wiki clones, as last chosen in the folder dialog.
class RepoPathHandler {
 public:
  static RepoPathHandler& get_instance();
  RepoPathHandler();  // a second direct construction throws SingletonError
  RepoPathHandler(const RepoPathHandler&) = delete;
  RepoPathHandler& operator=(const RepoPathHandler&) = delete;

  // Show the dialog, store its answer and return the folder in use: a cancel keeps the earlier one.
  std::string set_git_path();
  std::string set_wiki_path();
  // No folder from now on, until one is chosen again.
  void clear_git_path() { git_path_.reset(); }
  void clear_wiki_path() { wiki_path_.reset(); }
  // Folders known in advance (the sample clones of demo mode).
  void choose_folders(const std::string& git, const std::string& wiki) {
    git_path_ = git;
    wiki_path_ = wiki;
  }
  const std::optional<std::string>& get_git_path() const { return git_path_; }
  const std::optional<std::string>& get_wiki_path() const { return wiki_path_; }

 private:
  std::optional<std::string> wiki_path_;
  std::optional<std::string> git_path_;
};

// A folder counts as selected when it is set and not empty.
inline bool is_selected(const std::optional<std::string>& folder) { return folder && !folder->empty(); }

}  // namespace quarvex
