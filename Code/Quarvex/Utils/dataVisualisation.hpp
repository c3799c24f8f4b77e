#pragma once
// Shapes statistics into the chart structures that the page draws. Labels are shown as they stand.
#include <vector>

#include "Quarvex/Models/AnalysisModels/AllProjectInformationVisual.hpp"
#include "Quarvex/Models/AnalysisModels/GeneralProjectStatistic.hpp"
#include "Quarvex/Models/AnalysisModels/MilestoneAnalysisModel.hpp"
#include "Quarvex/Models/AnalysisModels/ProjectFeatureStatistic.hpp"
#include "Quarvex/Models/AnalysisModels/ProjectTimeStatistic.hpp"
#include "Quarvex/Utils/dataVisualisationRepository.hpp"

namespace quarvex {

// Chart data: the project half here, the repository half inherited.
class DataVisualiser : public RepositoryDataVisualiser {
 public:
  using Entries = std::vector<NameValueEntry>;

  AllProjectInformationVisual prepare_statistics_for_project_info_visualisation(
      const GeneralProjectStatistic& general_stats, const ProjectTimeStatistic& time_statistic,
      const ProjectFeatureStatistic& used_features_statistic, const MilestoneAnalysisModel& milestone_statistics) const;

  static Entries make_issue_chart_data(const GeneralProjectStatistic& data);
  static Entries make_general_stats_data(const GeneralProjectStatistic& data);
  static Entries make_projekt_stats_data(const ProjectTimeStatistic& time_statistic);
  static Entries make_task_chart_data(const ProjectFeatureStatistic& used_features_statistic);
  static Entries make_projekt_feature_stats_data(const ProjectFeatureStatistic& used_features_statistic);
  static Entries make_milestone_stats_data(const MilestoneAnalysisModel& milestone_statistic);
};

}  // namespace quarvex
