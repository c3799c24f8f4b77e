#include "Quarvex/Analysers/RepoAnalyser.hpp"

#include "Quarvex/Analysers/analysisJson.hpp"
#include "Quarvex/Utils/repoCounters.hpp"

namespace quarvex {
namespace {

bool has_exception(const Json& report) { return report.at("gitinspector").contains("exception"); }

const Json& change_authors(const Json& report) { return report.at("gitinspector").at("changes").at("authors"); }

}  // namespace

Json RepoAnalyser::get_git_repo_statistics(const std::string& project_name, const Json& times,
                                           const std::string& repo_path, const Json& project_data,
                                           const Json& gitinspector_data) const {
  return get_git_repo_statistics(project_name, GitHistory::read(repo_path, times), project_data, gitinspector_data);
}

Json RepoAnalyser::get_git_repo_statistics(const std::string& project_name, const GitHistory& history,
                                           const Json& project_data, const Json& gitinspector_data) const {
  return plain_json(
      get_all_repository_data(project_name, project_data, gitinspector_data, history.commits(), history.changes()));
}

AllRepositoryDataVisual RepoAnalyser::get_all_repository_data(const std::string& project_name, const Json& project_data,
                                                              const Json& gitinspector_data,
                                                              std::vector<CommitRecord> commit_data,
                                                              const std::vector<ChangeRecord>& changes_data) const {
  const Json& used_features = project_data.at("_used_features");
  const auto total_commits = used_features.at("_total_commits").get<std::int64_t>();
  const auto merged_mrs = used_features.at("_merge_requests_merged").get<std::int64_t>();
  const auto binary_files = repoCounters::get_only_file_commits(changes_data);
  const auto coding_related = static_cast<std::int64_t>(commit_data.size()) - binary_files;
  // Not clamped: negative when the local history holds more than the server's total leaves room for.
  const auto manual_merges = total_commits - coding_related - merged_mrs - binary_files;

  auto insert_delete_stat = repoCounters::get_inserts_and_deletion(changes_data);
  auto commit_stat = repoCounters::get_commits_stat(commit_data);  // before the line chart rewrites the times
  Json commit_pie =
      RepositoryDataVisualiser::make_commit_pi_chat_data(merged_mrs, coding_related, binary_files, manual_merges);
  Json commit_line = RepositoryDataVisualiser::make_single_line_chart_data(commit_data, project_name);
  Json insertions_pie = nullptr;
  Json deletions_pie = nullptr;
  Json coding_related_changes = nullptr;
  if (!has_exception(gitinspector_data)) {
    const Json& authors = change_authors(gitinspector_data);
    insertions_pie =
        RepositoryDataVisualiser::make_total_vs_coding_related_insertions_chart_data(changes_data, authors);
    deletions_pie = RepositoryDataVisualiser::make_total_vs_coding_related_chart_deletions_data(changes_data, authors);
    coding_related_changes = RepositoryDataVisualiser::make_coding_related_changes_chart_data(authors);
  }
  Json total_changes = RepositoryDataVisualiser::make_total_changes_chart_data(insert_delete_stat.total_insertions(),
                                                                               insert_delete_stat.total_deletions());
  Json changes_line = data_visualiser_.make_multi_line_chart_data(changes_data);
  return {std::move(commit_pie),
          std::move(commit_line),
          std::move(insertions_pie),
          std::move(deletions_pie),
          std::move(total_changes),
          std::move(coding_related_changes),
          std::move(changes_line),
          total_commits,
          coding_related,
          binary_files,
          merged_mrs,
          manual_merges,
          std::move(insert_delete_stat),
          std::move(commit_stat)};
}

Json RepoAnalyser::get_wiki_repo_statistics(const std::string& project_name, const Json& times,
                                            const std::string& repo_path) const {
  return get_wiki_repo_statistics(project_name, GitHistory::read(repo_path, times));
}

Json RepoAnalyser::get_wiki_repo_statistics(const std::string& project_name, const GitHistory& history) const {
  auto commits = history.commits();  // the line chart rewrites the times
  const auto& changes = history.changes();
  const auto total_commits = static_cast<std::int64_t>(commits.size());
  auto insert_delete_stat = repoCounters::get_inserts_and_deletion(changes);
  auto commit_stat = repoCounters::get_commits_stat(commits);
  Json commit_line = RepositoryDataVisualiser::make_single_line_chart_data(commits, project_name);
  Json total_changes = RepositoryDataVisualiser::make_total_changes_chart_data(insert_delete_stat.total_insertions(),
                                                                               insert_delete_stat.total_deletions());
  Json changes_line = data_visualiser_.make_multi_line_chart_data(changes);
  return plain_json(AllRepositoryDataVisual{nullptr, std::move(commit_line), nullptr, nullptr, std::move(total_changes),
                                            nullptr, std::move(changes_line), total_commits, 0, 0, 0, 0,
                                            std::move(insert_delete_stat), std::move(commit_stat)});
}

}  // namespace quarvex
