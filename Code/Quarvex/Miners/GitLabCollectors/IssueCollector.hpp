#pragma once
#include <cstdint>

#include "Quarvex/ConnectionServices/ApiConnectionService.hpp"
#include "Quarvex/Models/AnalysisModels/ContentContainer.hpp"
#include "Quarvex/Models/GitLabModels/GlGeneralIssueInfo.hpp"

namespace quarvex {

// An issue's general information and its "created" row. Keeps no state between calls.
class IssueCollector {
 public:
  IssueCollector();

  ContentContainer<GlGeneralIssueInfo> collect_general_single_issue_info(std::int64_t iid);

 private:
  ApiConnectionService& apiService;
};

}  // namespace quarvex
