#pragma once
#include <cstdint>
#include <future>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Quarvex/Analysers/ChangeAnalyser.hpp"
#include "Quarvex/Models/AnalysisModels/AuthorEntry.hpp"
#include "Quarvex/Models/AnalysisModels/ChangeRecord.hpp"
#include "Quarvex/Models/AnalysisModels/CommitRecord.hpp"
#include "Quarvex/Utils/Json.hpp"

namespace quarvex {

// The commits of one clone and period, read with a single `git log` pass (and one look at
// log.mailmap), and the lists the per-author `git log --author=NAME` runs would print, worked
// out in memory: NAME matched literally anywhere in the author's "Name <e-mail>" as git's
// filter sees it (the .mailmap applied unless log.mailmap is off), then kept only where the
// printed name equals NAME.
class GitHistory {
 public:
  // `times`: an empty list for the whole history or one time-range object, cut by git itself.
  // An empty path reads nothing; a folder that is no repository gives an empty history.
  static GitHistory read(const std::string& repo_path, const Json& times);
  // read() on a thread of its own while `meanwhile` runs on this one: both mostly wait for git.
  // What `meanwhile` returns comes first, and so does its error.
  template <class Work>
  static auto read_during(const std::string& repo_path, const Json& times, Work meanwhile)
      -> std::pair<decltype(meanwhile()), GitHistory> {
    auto history = std::async(std::launch::async, [&] { return read(repo_path, times); });
    auto result = meanwhile();
    return {std::move(result), history.get()};
  }
  // `output`: what kLogFormat printed; `filter_uses_mailmap`: git's log.mailmap.
  static GitHistory parse(std::string_view output, bool filter_uses_mailmap);

  // Authors in the order of their latest commit, latest first; merge commits count.
  std::vector<AuthorEntry> authors() const;
  // Oldest first, without merges.
  const std::vector<CommitRecord>& commits() const { return commits_; }
  const std::vector<ChangeRecord>& changes() const { return changes_; }

  struct AuthorLists {
    std::vector<CommitRecord> commits;
    std::vector<ChangeRecord> changes;
  };
  AuthorLists lists_of(const std::string& author) const;

  // Placeholders separated by NUL, which no name, mail or subject can hold.
  static constexpr const char* kLogFormat = "--pretty=format:%x00%ci%x00%an%x00%ae%x00%aN%x00%aE%x00%P%x00%f%x00";

 private:
  struct Entry {
    bool merge = false;
    std::string mapped_name;                                       // %aN as the author list prints it
    std::vector<CommitRecord> commit;                              // its line in the commit list (none for a merge)
    std::vector<ChangeAnalyser::AuthoredChange> authored_changes;  // its part of a one-author change list
  };

  std::vector<Entry> entries_;  // newest first, as git walked
  std::vector<std::string> idents_;
  std::vector<std::vector<std::size_t>> entries_of_ident_;
  std::vector<CommitRecord> commits_;
  std::vector<ChangeRecord> changes_;
};

}  // namespace quarvex
