#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Quarvex/Models/AnalysisModels/AuthorEntry.hpp"
#include "Quarvex/Models/AnalysisModels/CommitRecord.hpp"
#include "Quarvex/Utils/Json.hpp"

namespace quarvex {

// Commits and authors of a local clone, read afresh (one `git log` pass) on every call. `times` is an
// empty list for the whole history or one time-range object; an empty path runs nothing.
class CommitAnalyser {
 public:
  std::vector<CommitRecord> get_commit_data(const Json& times, const std::string& repo_path) const;
  std::vector<CommitRecord> get_commit_data_user(const Json& times, const std::string& repo_path,
                                                 const std::string& author_name) const;
  // Authors in the order of their latest commit, latest first; merge commits count.
  std::vector<AuthorEntry> get_repo_users(const std::string& repo_path, const Json& times) const;

  static std::vector<CommitRecord> commit_analysis(const Json& times, const std::string& repo_path);
  static std::vector<CommitRecord> commit_analysis_user(const Json& times, const std::string& repo_path,
                                                        const std::string& author_name);

  // The parsers, over what git printed. With `author_name` only that author's lines are kept.
  // `separator`: what the format put between the fields.
  static std::vector<CommitRecord> parse_commit_list(std::string_view output,
                                                     const std::optional<std::string>& author_name,
                                                     char separator = ',');
  static std::vector<AuthorEntry> parse_authors(std::string_view output);
};

}  // namespace quarvex
