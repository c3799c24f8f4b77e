#pragma once
#include <cstdint>

#include "Quarvex/Miners/GitLabCollectors/GitLabCollector.hpp"
#include "Quarvex/Models/GitLabModels/GlGeneralIssueInfo.hpp"

namespace quarvex {

// An issue's general information. Keeps no state between calls.
class IssueCollector : public GitLabCollector {
 public:
  IssueCollector();

  // `issue` is the issue's object as GitLab sent it (its listing's); the participants are asked.
  GlGeneralIssueInfo collect_general_single_issue_info(std::int64_t iid, const Json& issue);
};

}  // namespace quarvex
