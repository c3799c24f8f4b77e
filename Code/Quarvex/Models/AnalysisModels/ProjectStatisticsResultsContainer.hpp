#pragma once
#include <utility>

#include "Quarvex/Utils/Record.hpp"

namespace quarvex {

// One project's raw statistics and chart data as parsed JSON values; in memory only.
class ProjectStatisticsResultsContainer {
 public:
  ProjectStatisticsResultsContainer() = default;
  ProjectStatisticsResultsContainer(Json project_infos_raw, Json project_infos_visual)
      : project_infos_raw_(std::move(project_infos_raw)), project_infos_visual_(std::move(project_infos_visual)) {}

  const Json& json_stat_raw() const { return project_infos_raw_; }
  const Json& json_stat_visual() const { return project_infos_visual_; }

  static constexpr auto fields() {
    using M = ProjectStatisticsResultsContainer;
    return std::tuple{field("_project_infos_raw", &M::project_infos_raw_),
                      field("_project_infos_visual", &M::project_infos_visual_)};
  }

 private:
  Json project_infos_raw_;
  Json project_infos_visual_;
};

}  // namespace quarvex
