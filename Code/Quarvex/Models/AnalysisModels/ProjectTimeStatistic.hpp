#pragma once
#include <string>
#include <utility>

#include "Quarvex/Utils/Record.hpp"

namespace quarvex {

// A project's closing and first-assignment durations: as texts for reading, and in hours (null when
// there was nothing to measure) for tools. Working time is never measured.
class ProjectTimeStatistic {
 public:
  ProjectTimeStatistic() = default;
  explicit ProjectTimeStatistic(std::string name, std::string median_closing = "0 second(s)",
                                std::string mean_closing_time = "0 second(s)",
                                std::string median_assignment = "0 second(s)",
                                std::string mean_assignment = "0 second(s)")
      : name_(std::move(name)),
        median_closing_(std::move(median_closing)),
        mean_closing_time_(std::move(mean_closing_time)),
        median_assignment_(std::move(median_assignment)),
        mean_assignment_(std::move(mean_assignment)) {}

  // The same durations in hours, each a number or null.
  ProjectTimeStatistic& with_hours(Json median_closing, Json mean_closing, Json median_assignment,
                                   Json mean_assignment) {
    median_closing_hours_ = std::move(median_closing);
    mean_closing_hours_ = std::move(mean_closing);
    median_assignment_hours_ = std::move(median_assignment);
    mean_assignment_hours_ = std::move(mean_assignment);
    return *this;
  }

  const std::string& name() const { return name_; }
  const std::string& median_closing() const { return median_closing_; }
  const std::string& mean_closing_time() const { return mean_closing_time_; }
  const std::string& median_assignment() const { return median_assignment_; }
  const std::string& mean_assignment() const { return mean_assignment_; }
  const std::string& median_working_time() const { return median_working_time_; }
  const std::string& mean_working_time() const { return mean_working_time_; }

  static constexpr auto fields() {
    return std::tuple{field("_project_name", &ProjectTimeStatistic::name_),
                      field("_median_closing_time", &ProjectTimeStatistic::median_closing_),
                      field("_mean_closing_time", &ProjectTimeStatistic::mean_closing_time_),
                      field("_median_assignment_time", &ProjectTimeStatistic::median_assignment_),
                      field("_mean_assignment_time", &ProjectTimeStatistic::mean_assignment_),
                      field("_median_working_time", &ProjectTimeStatistic::median_working_time_),
                      field("_mean_working_time", &ProjectTimeStatistic::mean_working_time_),
                      field("_median_closing_hours", &ProjectTimeStatistic::median_closing_hours_),
                      field("_mean_closing_hours", &ProjectTimeStatistic::mean_closing_hours_),
                      field("_median_assignment_hours", &ProjectTimeStatistic::median_assignment_hours_),
                      field("_mean_assignment_hours", &ProjectTimeStatistic::mean_assignment_hours_)};
  }

 private:
  std::string name_;
  std::string median_closing_ = "0 second(s)";
  std::string mean_closing_time_ = "0 second(s)";
  std::string median_assignment_ = "0 second(s)";
  std::string mean_assignment_ = "0 second(s)";
  std::string median_working_time_ = "0 second(s)";
  std::string mean_working_time_ = "0 second(s)";
  Json median_closing_hours_;
  Json mean_closing_hours_;
  Json median_assignment_hours_;
  Json mean_assignment_hours_;
};

}  // namespace quarvex
