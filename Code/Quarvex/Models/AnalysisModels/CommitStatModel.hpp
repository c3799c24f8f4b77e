#pragma once
#include <cstdint>
#include <utility>

#include "Quarvex/Utils/Json.hpp"
#include "Quarvex/Utils/Record.hpp"

namespace quarvex {

// Commits per UTC date. Means and medians are JSON numbers: whole or fractional as computed.
class CommitStatModel {
 public:
  CommitStatModel(std::int64_t days_with_commits = 0, Json mean_commits_per_day = 0, Json median_commits_per_day = 0)
      : days_with_commits_(days_with_commits),
        mean_commits_per_day_(std::move(mean_commits_per_day)),
        median_commits_per_day_(std::move(median_commits_per_day)) {}

  std::int64_t days_with_commits() const { return days_with_commits_; }
  const Json& mean_commits_per_day() const { return mean_commits_per_day_; }
  const Json& median_commits_per_day() const { return median_commits_per_day_; }

  static constexpr auto fields() {
    return std::tuple{field("_days_with_commits", &CommitStatModel::days_with_commits_),
                      field("_mean_commits_per_day", &CommitStatModel::mean_commits_per_day_),
                      field("_median_commits_per_day", &CommitStatModel::median_commits_per_day_)};
  }

 private:
  std::int64_t days_with_commits_;
  Json mean_commits_per_day_;
  Json median_commits_per_day_;
};

}  // namespace quarvex
