#pragma once
#include <utility>

#include "Quarvex/Utils/Json.hpp"
#include "Quarvex/Utils/Record.hpp"

namespace quarvex {

// The authors side by side for one clone and period: two charts from git itself, the rest from
// the gitinspector report (null when the report holds "exception").
class AllGitinspectorDataVisual {
 public:
  AllGitinspectorDataVisual(Json pi_group_chart_total_commits = nullptr,
                            Json total_insert_deletions_group_bar_chart = nullptr,
                            Json pi_group_chart_coding_related_commits = nullptr,
                            Json coding_related_insert_deletions_group_bar_chart = nullptr,
                            Json total_file_types = nullptr, Json used_file_types = nullptr,
                            Json survived_pi_chart = nullptr)
      : pi_group_chart_total_commits_(std::move(pi_group_chart_total_commits)),
        total_insert_deletions_group_bar_chart_(std::move(total_insert_deletions_group_bar_chart)),
        pi_group_chart_coding_related_commits_(std::move(pi_group_chart_coding_related_commits)),
        coding_related_insert_deletions_group_bar_chart_(std::move(coding_related_insert_deletions_group_bar_chart)),
        total_file_types_(std::move(total_file_types)),
        used_file_types_(std::move(used_file_types)),
        survived_pi_chart_(std::move(survived_pi_chart)) {}

  static constexpr auto fields() {
    using R = AllGitinspectorDataVisual;
    return std::tuple{
        field("_pi_group_chart_total_commits", &R::pi_group_chart_total_commits_),
        field("_total_insert_deletions_group_bar_chart", &R::total_insert_deletions_group_bar_chart_),
        field("_pi_group_chart_coding_related_commits", &R::pi_group_chart_coding_related_commits_),
        field("_coding_related_insert_deletions_group_bar_chart", &R::coding_related_insert_deletions_group_bar_chart_),
        field("_total_file_types", &R::total_file_types_),
        field("_used_file_types", &R::used_file_types_),
        field("_survived_pi_chart", &R::survived_pi_chart_)};
  }

 private:
  Json pi_group_chart_total_commits_;
  Json total_insert_deletions_group_bar_chart_;
  Json pi_group_chart_coding_related_commits_;
  Json coding_related_insert_deletions_group_bar_chart_;
  Json total_file_types_;
  Json used_file_types_;
  Json survived_pi_chart_;
};

}  // namespace quarvex
