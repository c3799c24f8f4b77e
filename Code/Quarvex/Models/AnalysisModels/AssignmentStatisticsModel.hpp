#pragma once
#include <cstdint>

#include "Quarvex/Utils/Record.hpp"

namespace quarvex {

class AssignmentStatisticsModel {
 public:
  AssignmentStatisticsModel() = default;
  AssignmentStatisticsModel(std::int64_t are_still_assigned, std::int64_t were_assigned, std::int64_t were_unassigned,
                            std::int64_t never_assigned)
      : are_still_assigned_(are_still_assigned),
        were_assigned_(were_assigned),
        were_unassigned_(were_unassigned),
        never_assigned_(never_assigned) {}

  std::int64_t are_still_assigned() const { return are_still_assigned_; }
  std::int64_t were_assigned() const { return were_assigned_; }
  std::int64_t were_unassigned() const { return were_unassigned_; }
  std::int64_t never_assigned() const { return never_assigned_; }

  static constexpr auto fields() {
    return std::tuple{field("_are_still_assigned", &AssignmentStatisticsModel::are_still_assigned_),
                      field("_were_assigned", &AssignmentStatisticsModel::were_assigned_),
                      field("_were_unassigned", &AssignmentStatisticsModel::were_unassigned_),
                      field("_never_assigned", &AssignmentStatisticsModel::never_assigned_)};
  }

 private:
  std::int64_t are_still_assigned_ = 0;
  std::int64_t were_assigned_ = 0;
  std::int64_t were_unassigned_ = 0;
  std::int64_t never_assigned_ = 0;
};

}  // namespace quarvex
