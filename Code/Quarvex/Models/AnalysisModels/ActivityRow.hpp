#pragma once
#include <cstdint>
#include <string>

namespace quarvex {

// One line of the CSV event log: who did what to which issue, and when (a stored UTC time).
struct ActivityRow {
  std::int64_t issue_id = 0;
  std::string activity;
  std::string time;
  std::string actor;

  bool operator==(const ActivityRow&) const = default;
};

}  // namespace quarvex
