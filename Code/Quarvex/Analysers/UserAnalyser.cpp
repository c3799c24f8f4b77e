#include "Quarvex/Analysers/UserAnalyser.hpp"

#include <algorithm>

#include "Quarvex/Analysers/analysisJson.hpp"
#include "Quarvex/Utils/repoCounters.hpp"

namespace quarvex {

template <class BuildUser>
std::pair<Json, Json> UserAnalyser::user_statistics(const GitHistory& history, const Json& report,
                                                    BuildUser build_user) const {
  const auto users = history.authors();
  std::vector<AuthorChangeList> change_lists;
  std::vector<Json> payloads;
  for (const auto& user : users) {
    auto [commits, changes] = history.lists_of(user.author);
    payloads.push_back(plain_json(build_user(user.author, std::move(commits), changes, user.total_commits)));
    change_lists.push_back({user.author, std::move(changes)});
  }
  // By character code: the byte order of UTF-8 is the order of the code points.
  std::stable_sort(payloads.begin(), payloads.end(), [](const Json& a, const Json& b) {
    return a.at("_user_name").get_ref<const std::string&>() < b.at("_user_name").get_ref<const std::string&>();
  });
  return {Json(payloads), plain_json(get_all_group_visual_data(users, change_lists, report))};
}

std::pair<Json, Json> UserAnalyser::get_git_user_statistics(const Json& times, const std::string& repo_path,
                                                            const Json& gitinspector_data) const {
  return get_git_user_statistics(GitHistory::read(repo_path, times), gitinspector_data);
}

std::pair<Json, Json> UserAnalyser::get_wiki_user_statistics(const Json& times, const std::string& repo_path,
                                                             const Json& wiki_infos) const {
  return get_wiki_user_statistics(GitHistory::read(repo_path, times), wiki_infos);
}

std::pair<Json, Json> UserAnalyser::get_git_user_statistics(const GitHistory& history,
                                                            const Json& gitinspector_data) const {
  return user_statistics(history, gitinspector_data,
                         [this](const std::string& user, auto commits, const auto& changes, std::int64_t total) {
                           return get_all_user_repository_visual_data(user, std::move(commits), changes, total);
                         });
}

std::pair<Json, Json> UserAnalyser::get_wiki_user_statistics(const GitHistory& history, const Json& wiki_infos) const {
  return user_statistics(history, wiki_infos,
                         [this](const std::string& user, auto commits, const auto& changes, std::int64_t total) {
                           return get_all_user_wiki_repository_visual_data(user, std::move(commits), changes, total);
                         });
}

AllRepositoryUserDataVisual UserAnalyser::get_all_user_repository_visual_data(
    const std::string& user, std::vector<CommitRecord> commit_data, const std::vector<ChangeRecord>& changes_data,
    std::int64_t total_commits) const {
  const auto binary_files = repoCounters::get_only_file_commits(changes_data);
  const auto merges = total_commits - static_cast<std::int64_t>(commit_data.size());
  const auto coding_related = total_commits - binary_files - merges;
  auto insert_deletions_stat = repoCounters::get_inserts_and_deletion(changes_data);
  auto commit_stat = repoCounters::get_commits_stat(commit_data);  // before the line chart rewrites the times
  Json commit_line = RepositoryDataVisualiser::make_single_line_chart_data(commit_data, user);
  Json changes_line = data_visualiser_.make_multi_line_chart_data(changes_data);
  return {user,
          total_commits,
          coding_related,
          binary_files,
          std::move(commit_line),
          std::move(changes_line),
          merges,
          std::move(insert_deletions_stat),
          std::move(commit_stat)};
}

AllRepositoryUserDataVisual UserAnalyser::get_all_user_wiki_repository_visual_data(
    const std::string& user, std::vector<CommitRecord> commit_data, const std::vector<ChangeRecord>& changes_data,
    std::int64_t total_commits) const {
  auto insert_deletions_stat = repoCounters::get_inserts_and_deletion(changes_data);
  auto commit_stat = repoCounters::get_commits_stat(commit_data);
  Json commit_line = RepositoryDataVisualiser::make_single_line_chart_data(commit_data, user);
  Json changes_line = data_visualiser_.make_multi_line_chart_data(changes_data);
  return {user,
          total_commits,
          std::nullopt,
          std::nullopt,
          std::move(commit_line),
          std::move(changes_line),
          std::nullopt,
          std::move(insert_deletions_stat),
          std::move(commit_stat)};
}

AllGitinspectorDataVisual UserAnalyser::get_all_group_visual_data(
    const std::vector<AuthorEntry>& users, const std::vector<AuthorChangeList>& total_change_data,
    const Json& gitinspector_data) const {
  const Json& report = gitinspector_data.at("gitinspector");
  Json commits_pie = RepositoryDataVisualiser::make_group_commit_pi_chart(users);
  Json changes_bars = RepositoryDataVisualiser::make_insert_deletions_group_bar_chart(total_change_data);
  if (report.contains("exception")) return {std::move(commits_pie), std::move(changes_bars)};
  const Json& authors = report.at("changes").at("authors");
  const Json& extensions = report.at("extensions");
  const Json& used = extensions.at("used");
  return {std::move(commits_pie),
          std::move(changes_bars),
          RepositoryDataVisualiser::make_group_commit_pi_chart_gitinspector(authors),
          RepositoryDataVisualiser::make_insert_deletions_group_bar_chart_gitinspector(authors),
          repoCounters::get_all_file_types(used, extensions.at("unused")),
          repoCounters::get_used_file_types(used),
          RepositoryDataVisualiser::make_surviced_pi_chart(report.at("blame").at("authors"))};
}

}  // namespace quarvex
