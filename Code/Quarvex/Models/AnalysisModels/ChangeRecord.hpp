#pragma once
#include <cstdint>
#include <string>

#include "Quarvex/Utils/Record.hpp"

namespace quarvex {

// One commit that is not a merge and changed files, from its --shortstat summary.
struct ChangeRecord {
  std::string time;  // UTC date of the committer date
  std::int64_t changed_files = 0;
  std::int64_t insertions = 0;
  std::int64_t deletions = 0;

  static constexpr auto fields() {
    return std::tuple{field("time", &ChangeRecord::time), field("changed_files", &ChangeRecord::changed_files),
                      field("insertions", &ChangeRecord::insertions), field("deletions", &ChangeRecord::deletions)};
  }
  bool operator==(const ChangeRecord&) const = default;
};

}  // namespace quarvex
