#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "Quarvex/Analysers/GitHistory.hpp"
#include "Quarvex/Models/AnalysisModels/AllGitinspectorDataVisual.hpp"
#include "Quarvex/Models/AnalysisModels/AllRepositoryUserDataVisual.hpp"
#include "Quarvex/Models/AnalysisModels/AuthorChangeList.hpp"
#include "Quarvex/Utils/Json.hpp"
#include "Quarvex/Utils/dataVisualisation.hpp"

namespace quarvex {

// The statistics of a git or wiki clone broken down by author, for the whole history (`times`
// an empty list) or one time box: one payload per author, sorted by name, and one group payload.
class UserAnalyser {
 public:
  // Result: the per-author payloads and the group payload. `gitinspector_data` is the report of
  // this folder and period.
  std::pair<Json, Json> get_git_user_statistics(const Json& times, const std::string& repo_path,
                                                const Json& gitinspector_data) const;
  std::pair<Json, Json> get_wiki_user_statistics(const Json& times, const std::string& repo_path,
                                                 const Json& wiki_infos) const;
  // The same over a history already read for this folder and period.
  std::pair<Json, Json> get_git_user_statistics(const GitHistory& history, const Json& gitinspector_data) const;
  std::pair<Json, Json> get_wiki_user_statistics(const GitHistory& history, const Json& wiki_infos) const;

  AllRepositoryUserDataVisual get_all_user_repository_visual_data(const std::string& user,
                                                                  std::vector<CommitRecord> commit_data,
                                                                  const std::vector<ChangeRecord>& changes_data,
                                                                  std::int64_t total_commits) const;
  // The same without the coding-related, binary-file and merge counts.
  AllRepositoryUserDataVisual get_all_user_wiki_repository_visual_data(const std::string& user,
                                                                       std::vector<CommitRecord> commit_data,
                                                                       const std::vector<ChangeRecord>& changes_data,
                                                                       std::int64_t total_commits) const;
  AllGitinspectorDataVisual get_all_group_visual_data(const std::vector<AuthorEntry>& users,
                                                      const std::vector<AuthorChangeList>& total_change_data,
                                                      const Json& gitinspector_data) const;

 private:
  template <class BuildUser>
  std::pair<Json, Json> user_statistics(const GitHistory& history, const Json& report, BuildUser build_user) const;

  DataVisualiser data_visualiser_;
};

}  // namespace quarvex
