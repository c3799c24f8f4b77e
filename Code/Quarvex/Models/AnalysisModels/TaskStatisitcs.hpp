#pragma once
#include <cstdint>

#include "Quarvex/Utils/Record.hpp"

namespace quarvex {

class TaskStatistics {
 public:
  TaskStatistics() = default;
  TaskStatistics(std::int64_t issues_with_tasks, std::int64_t total_tasks, std::int64_t completed_tasks)
      : issues_with_tasks_(issues_with_tasks), total_tasks_(total_tasks), completed_tasks_(completed_tasks) {}

  std::int64_t issues_with_tasks() const { return issues_with_tasks_; }
  std::int64_t total_tasks() const { return total_tasks_; }
  std::int64_t completed_tasks() const { return completed_tasks_; }

  static constexpr auto fields() {
    return std::tuple{field("_issues_with_tasks", &TaskStatistics::issues_with_tasks_),
                      field("_total_tasks", &TaskStatistics::total_tasks_),
                      field("_completed_tasks", &TaskStatistics::completed_tasks_)};
  }

 private:
  std::int64_t issues_with_tasks_ = 0;
  std::int64_t total_tasks_ = 0;
  std::int64_t completed_tasks_ = 0;
};

}  // namespace quarvex
