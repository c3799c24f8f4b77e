#pragma once
#include <string>
#include <utility>

#include "Quarvex/Utils/Record.hpp"

namespace quarvex {

// Median and mean of one list of durations, as duration texts.
class TimeAnalysisResults {
 public:
  TimeAnalysisResults() = default;
  TimeAnalysisResults(std::string median_time, std::string mean_time)
      : median_time_(std::move(median_time)), mean_time_(std::move(mean_time)) {}

  const std::string& median_time() const { return median_time_; }
  const std::string& mean_time() const { return mean_time_; }

  static constexpr auto fields() {
    return std::tuple{field("_median_time", &TimeAnalysisResults::median_time_),
                      field("_mean_time", &TimeAnalysisResults::mean_time_)};
  }

 private:
  std::string median_time_ = "0 second(s)";
  std::string mean_time_ = "0 second(s)";
};

}  // namespace quarvex
