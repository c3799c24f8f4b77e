#pragma once
#include <cstdint>
#include <string>

#include "Quarvex/Utils/Record.hpp"

namespace quarvex {

// One commit that is not a merge, as the commit list prints it.
struct CommitRecord {
  std::string time;    // git's committer date text, e.g. "2020-03-05 00:30:00 +0100"
  std::string author;  // %an

  static constexpr auto fields() {
    return std::tuple{field("time", &CommitRecord::time), field("author", &CommitRecord::author)};
  }
  bool operator==(const CommitRecord&) const = default;
};

}  // namespace quarvex
