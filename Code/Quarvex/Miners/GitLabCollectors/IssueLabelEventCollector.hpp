#pragma once
#include <cstdint>
#include <vector>

#include "Quarvex/Miners/GitLabCollectors/GitLabCollector.hpp"
#include "Quarvex/Models/AnalysisModels/ContentContainer.hpp"
#include "Quarvex/Models/GitLabModels/GlLabelEvent.hpp"

namespace quarvex {

// An issue's label additions; removals and events of deleted labels are left out.
class IssueLabelEventCollector : public GitLabCollector {
 public:
  IssueLabelEventCollector();

  ContentContainer<std::vector<GlLabelEvent>> collect_single_issue_labels(std::int64_t iid);

};

}  // namespace quarvex
