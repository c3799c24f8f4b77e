#pragma once
#include <string>
#include <vector>

#include "Quarvex/Analysers/GitHistory.hpp"
#include "Quarvex/Models/AnalysisModels/AllRepositoryDataVisual.hpp"
#include "Quarvex/Utils/Json.hpp"
#include "Quarvex/Utils/dataVisualisation.hpp"

namespace quarvex {

// The repository payload of a git or wiki clone for the whole history (`times` an empty list)
// or one time box. Keeps nothing between calls.
class RepoAnalyser {
 public:
  // `project_data`: the raw project statistics of the same analysis (its _used_features give the
  // commit total and the merged merge requests); `gitinspector_data`: the report of this folder
  // and period.
  Json get_git_repo_statistics(const std::string& project_name, const Json& times, const std::string& repo_path,
                               const Json& project_data, const Json& gitinspector_data) const;
  // Rests on the local git figures alone.
  Json get_wiki_repo_statistics(const std::string& project_name, const Json& times, const std::string& repo_path) const;
  // The same over a history already read for this folder and period.
  Json get_git_repo_statistics(const std::string& project_name, const GitHistory& history, const Json& project_data,
                               const Json& gitinspector_data) const;
  Json get_wiki_repo_statistics(const std::string& project_name, const GitHistory& history) const;

  AllRepositoryDataVisual get_all_repository_data(const std::string& project_name, const Json& project_data,
                                                  const Json& gitinspector_data, std::vector<CommitRecord> commit_data,
                                                  const std::vector<ChangeRecord>& changes_data) const;

 private:
  DataVisualiser data_visualiser_;
};

}  // namespace quarvex
