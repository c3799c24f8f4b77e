#pragma once
#include <utility>
#include <vector>

#include "Quarvex/Models/AnalysisModels/NameValueEntry.hpp"

namespace quarvex {

// In how many issues each participant takes part, and participants per issue. A record built from
// defaults carries the number 0 in place of the list.
class IssueParticipationStatictic {
 public:
  IssueParticipationStatictic() = default;
  IssueParticipationStatictic(const std::vector<NameValueEntry>& user_participation, Json median_participation,
                              Json mean_participation)
      : user_participation_(user_participation),
        median_participation_(std::move(median_participation)),
        mean_participation_(std::move(mean_participation)) {}

  const Json& user_participation() const { return user_participation_; }
  const Json& median_participation() const { return median_participation_; }
  const Json& mean_participation() const { return mean_participation_; }

  static constexpr auto fields() {
    using M = IssueParticipationStatictic;
    return std::tuple{field("_user_participation", &M::user_participation_),
                      field("_median_participation", &M::median_participation_),
                      field("_mean_participation", &M::mean_participation_)};
  }

 private:
  Json user_participation_ = 0;
  Json median_participation_ = 0;
  Json mean_participation_ = 0;
};

}  // namespace quarvex
