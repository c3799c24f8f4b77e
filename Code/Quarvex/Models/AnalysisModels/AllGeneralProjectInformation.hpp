#pragma once
#include <optional>
#include <utility>

#include "Quarvex/Models/AnalysisModels/GeneralProjectStatistic.hpp"
#include "Quarvex/Models/AnalysisModels/MilestoneAnalysisModel.hpp"
#include "Quarvex/Models/AnalysisModels/ProjectFeatureStatistic.hpp"
#include "Quarvex/Models/AnalysisModels/ProjectTimeStatistic.hpp"

namespace quarvex {

// The raw project statistics of one project (and time box), as sent to the page.
class AllGeneralProjectInformation {
 public:
  AllGeneralProjectInformation() = default;
  AllGeneralProjectInformation(std::optional<GeneralProjectStatistic> general_project_info,
                               std::optional<ProjectTimeStatistic> project_time_infos,
                               std::optional<ProjectFeatureStatistic> used_features, Json milestones,
                               std::optional<MilestoneAnalysisModel> milestone_statistics)
      : general_project_info_(std::move(general_project_info)),
        project_time_infos_(std::move(project_time_infos)),
        used_features_(std::move(used_features)),
        milestones_(std::move(milestones)),
        milestone_statistics_(std::move(milestone_statistics)) {}

  const std::optional<GeneralProjectStatistic>& general_project_info() const { return general_project_info_; }
  const std::optional<ProjectTimeStatistic>& project_time_infos() const { return project_time_infos_; }
  const std::optional<ProjectFeatureStatistic>& used_features() const { return used_features_; }
  const Json& milestones() const { return milestones_; }
  const std::optional<MilestoneAnalysisModel>& milestone_statistics() const { return milestone_statistics_; }

  static constexpr auto fields() {
    using M = AllGeneralProjectInformation;
    return std::tuple{field("_general_project_info", &M::general_project_info_),
                      field("_project_time_infos", &M::project_time_infos_),
                      field("_used_features", &M::used_features_), field("_milestones", &M::milestones_),
                      field("_milestone_statistics", &M::milestone_statistics_)};
  }

 private:
  std::optional<GeneralProjectStatistic> general_project_info_;
  std::optional<ProjectTimeStatistic> project_time_infos_;
  std::optional<ProjectFeatureStatistic> used_features_;
  Json milestones_;
  std::optional<MilestoneAnalysisModel> milestone_statistics_;
};

}  // namespace quarvex
