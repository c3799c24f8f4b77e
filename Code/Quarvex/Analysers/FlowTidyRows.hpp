#pragma once
// The flow figures (callbackFlow's projects) as rows of the tidy table: the statistics of each
// period, and the charts' series with the day, week or item they count in the period columns or in
// the figure's name.
#include <string>
#include <vector>

#include "Quarvex/Analysers/TidyResults.hpp"
#include "Quarvex/Utils/Json.hpp"

namespace quarvex::tidy {

std::vector<Row> flow_rows(const std::string& scope, const Json& flow_projects);

}  // namespace quarvex::tidy
