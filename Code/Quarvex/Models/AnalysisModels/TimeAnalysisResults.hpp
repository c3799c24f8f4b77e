#pragma once
#include <optional>
#include <string>
#include <utility>

#include "Quarvex/Utils/Record.hpp"

namespace quarvex {

// Median and mean of one list of durations, as duration texts; the seconds beside them reach no
// JSON form of this record (they are absent when there was nothing to measure).
class TimeAnalysisResults {
 public:
  TimeAnalysisResults() = default;
  TimeAnalysisResults(std::string median_time, std::string mean_time)
      : median_time_(std::move(median_time)), mean_time_(std::move(mean_time)) {}
  TimeAnalysisResults(std::string median_time, std::string mean_time, double median_seconds, double mean_seconds)
      : median_time_(std::move(median_time)),
        mean_time_(std::move(mean_time)),
        median_seconds_(median_seconds),
        mean_seconds_(mean_seconds) {}

  const std::string& median_time() const { return median_time_; }
  const std::string& mean_time() const { return mean_time_; }
  std::optional<double> median_seconds() const { return median_seconds_; }
  std::optional<double> mean_seconds() const { return mean_seconds_; }

  static constexpr auto fields() {
    return std::tuple{field("_median_time", &TimeAnalysisResults::median_time_),
                      field("_mean_time", &TimeAnalysisResults::mean_time_)};
  }

 private:
  std::string median_time_ = "0 second(s)";
  std::string mean_time_ = "0 second(s)";
  std::optional<double> median_seconds_;
  std::optional<double> mean_seconds_;
};

}  // namespace quarvex
