#pragma once
#include <cstdint>
#include <vector>

#include "Quarvex/ConnectionServices/ApiConnectionService.hpp"
#include "Quarvex/Models/AnalysisModels/ContentContainer.hpp"
#include "Quarvex/Models/GitLabModels/GlLabelEvent.hpp"

namespace quarvex {

// An issue's label additions; removals and events of deleted labels are left out.
class IssueLabelEventCollector {
 public:
  IssueLabelEventCollector();

  ContentContainer<std::vector<GlLabelEvent>> collect_single_issue_labels(std::int64_t iid);

 private:
  ApiConnectionService& apiService;
};

}  // namespace quarvex
