#pragma once
// The milestone figures: the stored milestones and how many issues are in one.
#include <cstdint>

#include "Quarvex/EventLog/EventLogIssues.hpp"
#include "Quarvex/Models/AnalysisModels/MilestoneAnalysisModel.hpp"
#include "Quarvex/Utils/Json.hpp"

namespace quarvex::milestone_figures {

// Over the stored "_milestone_statistics" list; the empty model for none.
MilestoneAnalysisModel get_milestone_statistics(const Json& milestones);
// The issues in a milestone.
std::int64_t milestone_assignment_analysis(const EventLogIssues& issues);

}  // namespace quarvex::milestone_figures
