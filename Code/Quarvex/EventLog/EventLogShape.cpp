#include "Quarvex/EventLog/EventLogShape.hpp"

#include "Quarvex/EventLog/EventLogIssues.hpp"
#include "Quarvex/EventLog/EventLogKeys.hpp"
#include "Quarvex/EventLog/RecordShape.hpp"
#include "Quarvex/Models/GitLabModels/GlProjectInfos.hpp"

namespace quarvex {

const JsonShape& event_log_shape() {
  namespace key = log_keys::project;
  static const JsonShape shape = record_shape<GlProjectInfos>({
      {key::issue_statistics},
      {key::project_commits},
      {key::merge_requests_total},
      {key::merge_requests_merged},
      {key::number_of_labels},
      {key::milestone_statistics},
      {key::user_events_statistic},
      {key::issues, EventLogIssues::issue_shape()},
      {key::members},
      {key::branch_info},
      {key::gitlab_url},
  });
  return shape;
}

}  // namespace quarvex
