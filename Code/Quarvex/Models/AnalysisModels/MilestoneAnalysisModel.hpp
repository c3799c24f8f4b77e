#pragma once
#include <cstdint>
#include <utility>

#include "Quarvex/Utils/Record.hpp"

namespace quarvex {

// Milestone planning figures. Mean and median stay JSON numbers: a whole mean of counts is an
// integer, an even-count median a float.
class MilestoneAnalysisModel {
 public:
  MilestoneAnalysisModel() = default;
  MilestoneAnalysisModel(std::int64_t number_of_milestones, std::int64_t active, std::int64_t closed,
                         std::int64_t with_planed_start, std::int64_t with_planed_end,
                         std::int64_t without_planed_start, std::int64_t without_planed_end, Json mean_assigned_issues,
                         Json median_assigned_issues)
      : number_of_milestones_(number_of_milestones),
        active_(active),
        closed_(closed),
        with_planed_start_(with_planed_start),
        with_planed_end_(with_planed_end),
        without_planed_start_(without_planed_start),
        without_planed_end_(without_planed_end),
        mean_assigned_issues_(std::move(mean_assigned_issues)),
        median_assigned_issues_(std::move(median_assigned_issues)) {}

  std::int64_t number_of_milestones() const { return number_of_milestones_; }
  std::int64_t active() const { return active_; }
  std::int64_t closed() const { return closed_; }
  std::int64_t with_planed_start() const { return with_planed_start_; }
  std::int64_t with_planed_end() const { return with_planed_end_; }
  std::int64_t without_planed_start() const { return without_planed_start_; }
  std::int64_t without_planed_end() const { return without_planed_end_; }
  const Json& mean_assigned_issues() const { return mean_assigned_issues_; }
  const Json& median_assigned_issues() const { return median_assigned_issues_; }

  static constexpr auto fields() {
    using M = MilestoneAnalysisModel;
    return std::tuple{field("_number_of_milestones", &M::number_of_milestones_),
                      field("_active", &M::active_),
                      field("_closed", &M::closed_),
                      field("_with_planed_start", &M::with_planed_start_),
                      field("_with_planed_end", &M::with_planed_end_),
                      field("_without_planed_start", &M::without_planed_start_),
                      field("_without_planed_end", &M::without_planed_end_),
                      field("_mean_assigned_issues", &M::mean_assigned_issues_),
                      field("_median_assigned_issues", &M::median_assigned_issues_)};
  }

 private:
  std::int64_t number_of_milestones_ = 0;
  std::int64_t active_ = 0;
  std::int64_t closed_ = 0;
  std::int64_t with_planed_start_ = 0;
  std::int64_t with_planed_end_ = 0;
  std::int64_t without_planed_start_ = 0;
  std::int64_t without_planed_end_ = 0;
  Json mean_assigned_issues_ = 0;
  Json median_assigned_issues_ = 0;
};

}  // namespace quarvex
