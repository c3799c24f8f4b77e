#include "Quarvex/Analysers/CommitAnalyser.hpp"

#include <unordered_map>

#include "Quarvex/Analysers/GitHistory.hpp"
#include "Quarvex/Analysers/gitLog.hpp"
#include "Quarvex/Utils/Errors.hpp"

namespace quarvex {

std::vector<CommitRecord> CommitAnalyser::get_commit_data(const Json& times, const std::string& repo_path) const {
  return commit_analysis(times, repo_path);
}

std::vector<CommitRecord> CommitAnalyser::get_commit_data_user(const Json& times, const std::string& repo_path,
                                                               const std::string& author_name) const {
  return commit_analysis_user(times, repo_path, author_name);
}

std::vector<AuthorEntry> CommitAnalyser::get_repo_users(const std::string& repo_path, const Json& times) const {
  return GitHistory::read(repo_path, times).authors();
}

std::vector<CommitRecord> CommitAnalyser::commit_analysis(const Json& times, const std::string& repo_path) {
  return GitHistory::read(repo_path, times).commits();
}

std::vector<CommitRecord> CommitAnalyser::commit_analysis_user(const Json& times, const std::string& repo_path,
                                                               const std::string& author_name) {
  return GitHistory::read(repo_path, times).lists_of(author_name).commits;
}

std::vector<CommitRecord> CommitAnalyser::parse_commit_list(std::string_view output,
                                                            const std::optional<std::string>& author_name,
                                                            char separator) {
  std::vector<CommitRecord> records;
  for (auto raw : git_log::lines(output)) {
    auto fields = git_log::split_at(git_log::decode_line(raw), separator);
    if (fields.size() < 2) throw QuarvexError("unexpected line in git's commit list: " + std::string(raw));
    // git's --author= matches anywhere in "Name <mail>"; only the exact name counts.
    if (author_name && fields[1] != *author_name) continue;
    records.push_back({std::move(fields[0]), std::move(fields[1])});
  }
  return records;
}

std::vector<AuthorEntry> CommitAnalyser::parse_authors(std::string_view output) {
  std::vector<AuthorEntry> authors;
  std::unordered_map<std::string, std::size_t> index_of;
  for (auto raw : git_log::lines(output)) {
    std::string name = git_log::decode_line(raw);
    auto [it, added] = index_of.try_emplace(name, authors.size());
    if (added) authors.push_back({name, 0});
    ++authors[it->second].total_commits;
  }
  return authors;
}

}  // namespace quarvex
