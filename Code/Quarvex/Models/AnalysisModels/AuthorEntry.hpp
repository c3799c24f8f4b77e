#pragma once
#include <cstdint>
#include <string>

#include "Quarvex/Utils/Record.hpp"

namespace quarvex {

// One author name (mailmap applied) with its commits in the range, merges included.
struct AuthorEntry {
  std::string author;
  std::int64_t total_commits = 0;

  static constexpr auto fields() {
    return std::tuple{field("author", &AuthorEntry::author), field("total_commits", &AuthorEntry::total_commits)};
  }
  bool operator==(const AuthorEntry&) const = default;
};

}  // namespace quarvex
