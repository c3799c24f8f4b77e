#pragma once
#include <cstdint>
#include <optional>
#include <utility>

#include "Quarvex/Models/AnalysisModels/CommitStatModel.hpp"
#include "Quarvex/Models/AnalysisModels/InsertionsDeletionsModel.hpp"
#include "Quarvex/Utils/Json.hpp"
#include "Quarvex/Utils/Record.hpp"

namespace quarvex {

// The repository payload of one git or wiki clone and period. Absent charts are null; two keys
// keep their "deltions" spelling, which the page reads.
class AllRepositoryDataVisual {
 public:
  AllRepositoryDataVisual(Json commit_pi_chart_data = nullptr, Json commit_line_chart_data = nullptr,
                          Json insertions_coding_related_pi_chart = nullptr,
                          Json deletions_coding_related_pi_chart = nullptr,
                          Json inserts_and_deltions_total_data = nullptr,
                          Json inserts_and_deltions_coding_related_data = nullptr,
                          Json changes_line_chart_data = nullptr, std::int64_t total_commits = 0,
                          std::int64_t coding_related = 0, std::int64_t only_files = 0, std::int64_t merged_mrs = 0,
                          std::int64_t manual_merges = 0,
                          std::optional<InsertionsDeletionsModel> insert_delete_stat = std::nullopt,
                          std::optional<CommitStatModel> commit_stat = std::nullopt)
      : commit_pi_chart_data_(std::move(commit_pi_chart_data)),
        commit_line_chart_data_(std::move(commit_line_chart_data)),
        insertions_coding_related_pi_chart_(std::move(insertions_coding_related_pi_chart)),
        deletions_coding_related_pi_chart_(std::move(deletions_coding_related_pi_chart)),
        inserts_and_deltions_total_data_(std::move(inserts_and_deltions_total_data)),
        inserts_and_deltions_coding_related_data_(std::move(inserts_and_deltions_coding_related_data)),
        changes_line_chart_data_(std::move(changes_line_chart_data)),
        total_commits_(total_commits),
        coding_related_(coding_related),
        only_files_(only_files),
        merged_mrs_(merged_mrs),
        manual_merges_(manual_merges),
        insert_delete_stat_(std::move(insert_delete_stat)),
        commit_stat_(std::move(commit_stat)) {}

  static constexpr auto fields() {
    using R = AllRepositoryDataVisual;
    return std::tuple{field("_commit_pi_chart_data", &R::commit_pi_chart_data_),
                      field("_commit_line_chart_data", &R::commit_line_chart_data_),
                      field("_insertions_coding_related_pi_chart", &R::insertions_coding_related_pi_chart_),
                      field("_deletions_coding_related_pi_chart", &R::deletions_coding_related_pi_chart_),
                      field("_inserts_and_deltions_total_data", &R::inserts_and_deltions_total_data_),
                      field("_inserts_and_deltions_coding_related_data", &R::inserts_and_deltions_coding_related_data_),
                      field("_changes_line_chart_data", &R::changes_line_chart_data_),
                      field("_total_commits", &R::total_commits_),
                      field("_coding_related", &R::coding_related_),
                      field("_only_files", &R::only_files_),
                      field("_merged_mrs", &R::merged_mrs_),
                      field("_manual_merges", &R::manual_merges_),
                      field("_insert_delete_stat", &R::insert_delete_stat_),
                      field("_commit_stat", &R::commit_stat_)};
  }

 private:
  Json commit_pi_chart_data_;
  Json commit_line_chart_data_;
  Json insertions_coding_related_pi_chart_;
  Json deletions_coding_related_pi_chart_;
  Json inserts_and_deltions_total_data_;
  Json inserts_and_deltions_coding_related_data_;
  Json changes_line_chart_data_;
  std::int64_t total_commits_;
  std::int64_t coding_related_;
  std::int64_t only_files_;
  std::int64_t merged_mrs_;
  std::int64_t manual_merges_;
  std::optional<InsertionsDeletionsModel> insert_delete_stat_;
  std::optional<CommitStatModel> commit_stat_;
};

}  // namespace quarvex
