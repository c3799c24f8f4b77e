#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "Quarvex/Models/AnalysisModels/CommitStatModel.hpp"
#include "Quarvex/Models/AnalysisModels/InsertionsDeletionsModel.hpp"
#include "Quarvex/Utils/Json.hpp"
#include "Quarvex/Utils/Record.hpp"

namespace quarvex {

// One author's payload. The constructor takes the counts first, the JSON form puts the charts
// first. A wiki author has no coding-related, binary-file or merge counts (null).
class AllRepositoryUserDataVisual {
 public:
  AllRepositoryUserDataVisual(std::string user_name = "", std::int64_t total_commits = 0,
                              std::optional<std::int64_t> coding_related = 0,
                              std::optional<std::int64_t> binary_files = 0, Json commit_line_chart_data = nullptr,
                              Json changes_line_chart_data = nullptr, std::optional<std::int64_t> merges = 0,
                              std::optional<InsertionsDeletionsModel> insert_deletions_stat = std::nullopt,
                              std::optional<CommitStatModel> commit_stat = std::nullopt)
      : user_name_(std::move(user_name)),
        commit_line_chart_data_(std::move(commit_line_chart_data)),
        changes_line_chart_data_(std::move(changes_line_chart_data)),
        total_commits_(total_commits),
        coding_related_(coding_related),
        binary_files_(binary_files),
        merges_(merges),
        insert_deletions_stat_(std::move(insert_deletions_stat)),
        commit_stat_(std::move(commit_stat)) {}

  static constexpr auto fields() {
    using R = AllRepositoryUserDataVisual;
    return std::tuple{field("_user_name", &R::user_name_),
                      field("_commit_line_chart_data", &R::commit_line_chart_data_),
                      field("_changes_line_chart_data", &R::changes_line_chart_data_),
                      field("_total_commits", &R::total_commits_),
                      field("_coding_related", &R::coding_related_),
                      field("_binary_files", &R::binary_files_),
                      field("_merges", &R::merges_),
                      field("_insert_deletions_stat", &R::insert_deletions_stat_),
                      field("_commit_stat", &R::commit_stat_)};
  }

 private:
  std::string user_name_;
  Json commit_line_chart_data_;
  Json changes_line_chart_data_;
  std::int64_t total_commits_;
  std::optional<std::int64_t> coding_related_;
  std::optional<std::int64_t> binary_files_;
  std::optional<std::int64_t> merges_;
  std::optional<InsertionsDeletionsModel> insert_deletions_stat_;
  std::optional<CommitStatModel> commit_stat_;
};

}  // namespace quarvex
