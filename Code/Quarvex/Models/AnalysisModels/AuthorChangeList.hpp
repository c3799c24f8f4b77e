#pragma once
#include <string>
#include <vector>

#include "Quarvex/Models/AnalysisModels/ChangeRecord.hpp"
#include "Quarvex/Utils/Record.hpp"

namespace quarvex {

// One author's change records, for the authors' insertion and deletion chart.
struct AuthorChangeList {
  std::string user;
  std::vector<ChangeRecord> data;

  static constexpr auto fields() {
    return std::tuple{field("user", &AuthorChangeList::user), field("data", &AuthorChangeList::data)};
  }
};

}  // namespace quarvex
