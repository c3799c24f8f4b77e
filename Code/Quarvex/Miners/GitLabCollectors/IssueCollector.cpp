#include "Quarvex/Miners/GitLabCollectors/IssueCollector.hpp"

#include <string>
#include <vector>

#include "Quarvex/Miners/GitLabCollectors/GitLabAnswer.hpp"
#include "Quarvex/Utils/Errors.hpp"

namespace quarvex {
namespace {

namespace answer = gitlab_answer;

std::vector<std::string> texts(const Json& issue, const char* key, const std::string& what) {
  const Json& values = answer::member(issue, key, what);
  if (!values.is_array()) throw GitLabError(what + ": field \"" + key + "\" is not a list");
  std::vector<std::string> out;
  for (const Json& value : values) {
    if (!value.is_string()) throw GitLabError(what + ": field \"" + key + "\" holds a non-text");
    out.push_back(value.get<std::string>());
  }
  return out;
}

// Older servers send neither closed_at nor the task fields; their absence means an issue
// never closed and without tasks.
std::optional<std::string> closing_time(const Json& issue, const std::string& what) {
  if (!issue.is_object() || !issue.contains("closed_at") || issue["closed_at"].is_null()) {
    return std::nullopt;
  }
  return answer::stored_time(issue, "closed_at", what);
}

bool has_tasks(const Json& issue, const std::string& what) {
  return issue.is_object() && issue.contains("has_tasks") && answer::boolean(issue, "has_tasks", what);
}

std::pair<std::int64_t, std::int64_t> task_counts(const Json& issue, const std::string& what) {
  if (!issue.is_object() || !issue.contains("task_completion_status")) return {0, 0};
  const Json& status = issue["task_completion_status"];
  const std::string inner = what + " (task_completion_status)";
  return {answer::integer(status, "count", inner), answer::integer(status, "completed_count", inner)};
}

std::vector<std::string> participant_names(const Json& participants, const std::string& what) {
  std::vector<std::string> names;
  for (const Json& user : answer::list(participants, what)) {
    names.push_back(answer::text(user, "name", what));
  }
  return names;
}

}  // namespace

IssueCollector::IssueCollector() = default;

ContentContainer<GlGeneralIssueInfo> IssueCollector::collect_general_single_issue_info(
    std::int64_t iid) {
  const std::string what =
      "issue " + std::to_string(iid) + " of project " + apiService.current_project();
  Json issue = apiService.get_single_issue_info(iid);
  std::vector<std::string> participants =
      participant_names(apiService.get_issue_participants(iid), "the participants of " + what);

  const Json& assignee = answer::member(issue, "assignee", what);
  std::string created = answer::stored_time(issue, "created_at", what);
  std::string author = answer::text(answer::member(issue, "author", what), "name", what + " (author)");
  auto [total_tasks, completed_tasks] = task_counts(issue, what);
  GlGeneralIssueInfo info(iid, answer::integer(issue, "project_id", what),
                          answer::text(issue, "title", what),
                          answer::text_or_null(issue, "description", what),
                          answer::text(issue, "state", what), created,
                          answer::stored_time(issue, "updated_at", what), closing_time(issue, what),
                          author, answer::integer(issue, "user_notes_count", what),
                          has_tasks(issue, what), total_tasks, completed_tasks,
                          texts(issue, "labels", what), std::move(participants),
                          assignee.is_null() ? Json(NO_ASSIGNE) : assignee,
                          !answer::member(issue, "milestone", what).is_null());
  return {std::move(info), {ActivityRow{iid, "created", std::move(created), std::move(author)}}};
}

}  // namespace quarvex
