#pragma once
// The people figures: who takes part in the issues, who was assigned, and each user's events,
// mentions and commits.
#include "Quarvex/EventLog/EventLogIssues.hpp"
#include "Quarvex/Miners/GitLabCollectors/ProjectMembersCollector.hpp"
#include "Quarvex/Models/AnalysisModels/AssignmentStatisticsModel.hpp"
#include "Quarvex/Models/AnalysisModels/IssueParticipationStatistic.hpp"
#include "Quarvex/Models/AnalysisModels/IssueUserEventStatisticModel.hpp"
#include "Quarvex/Utils/Json.hpp"

namespace quarvex::people_figures {

// Issues per participant's name, sorted by name, and the participants per issue.
IssueParticipationStatictic issue_participation_analysis(const EventLogIssues& issues);
AssignmentStatisticsModel assignment_analysis(const EventLogIssues& issues);
// The stored user events, the issues' notes (mentions are looked up among the members, which
// remember the names they do not know) and the commits (by git author name).
IssueUserEventStatisticModel issue_user_event_analysis(const Json& events, const EventLogIssues& issues,
                                                       const Json& commits, ProjectMembersCollector& members);

}  // namespace quarvex::people_figures
