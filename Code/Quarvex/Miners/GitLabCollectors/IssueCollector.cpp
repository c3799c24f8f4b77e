#include "Quarvex/Miners/GitLabCollectors/IssueCollector.hpp"

#include <cctype>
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

// GitLab 16 says has_tasks of every issue, checklist or not; where it counts the tasks, the count
// decides.
bool has_tasks(const Json& issue, std::int64_t total_tasks, const std::string& what) {
  if (!issue.is_object() || !issue.contains("has_tasks") || !answer::boolean(issue, "has_tasks", what)) return false;
  return !issue.contains("task_completion_status") || total_tasks > 0;
}

std::string lower_case(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Older servers send only the upper-case `type`, the oldest neither.
std::string issue_type(const Json& issue, const std::string& what) {
  if (answer::sent(issue, "issue_type")) return answer::text(issue, "issue_type", what);
  if (answer::sent(issue, "type")) return lower_case(answer::text(issue, "type", what));
  return "issue";
}

Json time_stats(const Json& issue, const std::string& what) {
  if (!answer::sent(issue, "time_stats")) return nullptr;
  const Json& stats = issue["time_stats"];
  const std::string inner = what + " (time_stats)";
  return {{"time_estimate", answer::integer(stats, "time_estimate", inner)},
          {"total_time_spent", answer::integer(stats, "total_time_spent", inner)}};
}

Json user_or_null(const Json& issue, const char* key, const std::string& what) {
  if (!answer::sent(issue, key)) return nullptr;
  const Json& user = issue[key];
  if (!user.is_object()) throw GitLabError(what + ": field \"" + key + "\" is not a user");
  return user;
}

// Servers from before multiple assignees send only `assignee`.
Json assignee_list(const Json& issue, const Json& assignee, const std::string& what) {
  if (!issue.contains("assignees")) return assignee.is_null() ? Json::array() : Json::array({assignee});
  const Json& sent = issue["assignees"];
  if (!sent.is_array()) throw GitLabError(what + ": field \"assignees\" is not a list");
  Json users = Json::array();
  for (const Json& user : sent) {
    if (!user.is_null()) users.push_back(user);
  }
  return users;
}

std::optional<std::string> username(const Json& user, const std::string& what) {
  if (!answer::sent(user, "username")) return std::nullopt;
  return answer::text(user, "username", what);
}

std::optional<std::int64_t> user_id(const Json& user, const std::string& what) {
  if (!answer::sent(user, "id")) return std::nullopt;
  return answer::integer(user, "id", what);
}

GlIssueDetails issue_details(const Json& issue, const Json& assignee, const Json& milestone, const std::string& what) {
  GlIssueDetails details;
  details.issue_type = issue_type(issue, what);
  details.confidential = answer::sent(issue, "confidential") && answer::boolean(issue, "confidential", what);
  if (answer::sent(issue, "weight")) details.weight = answer::integer(issue, "weight", what);
  details.time_stats = time_stats(issue, what);
  details.assignees = assignee_list(issue, assignee, what);
  details.closed_by = user_or_null(issue, "closed_by", what);
  if (answer::sent(issue, "due_date")) details.due_date = answer::text(issue, "due_date", what);
  if (answer::sent(milestone, "title"))
    details.milestone_title = answer::text(milestone, "title", what + " (milestone)");
  const Json& author = answer::member(issue, "author", what);
  details.author_username =
      author.is_null() ? std::optional<std::string>(answer::kGhostUsername) : username(author, what + " (author)");
  details.author_id = user_id(author, what + " (author)");
  for (const Json& user : details.assignees) {
    details.assignee_usernames.push_back(username(user, what + " (assignees)"));
    details.assignee_ids.push_back(user_id(user, what + " (assignees)"));
  }
  if (answer::sent(issue, "web_url")) details.web_url = answer::text(issue, "web_url", what);
  return details;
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

GlGeneralIssueInfo IssueCollector::collect_general_single_issue_info(std::int64_t iid, const Json& issue) {
  const std::string what = "issue " + std::to_string(iid) + " of project " + apiService.current_project();
  std::vector<std::string> participants =
      participant_names(apiService.get_issue_participants(iid), "the participants of " + what);

  const Json& assignee = answer::member(issue, "assignee", what);
  const Json& milestone = answer::member(issue, "milestone", what);
  std::string created = answer::stored_time(issue, "created_at", what);
  const Json& author_user = answer::member(issue, "author", what);
  std::string author =
      author_user.is_null() ? std::string(answer::kGhostName) : answer::text(author_user, "name", what + " (author)");
  auto [total_tasks, completed_tasks] = task_counts(issue, what);
  GlIssueDetails details = issue_details(issue, assignee, milestone, what);
  GlGeneralIssueInfo info(iid, answer::integer(issue, "project_id", what), answer::text(issue, "title", what),
                          answer::text_or_null(issue, "description", what), answer::text(issue, "state", what),
                          std::move(created), answer::stored_time(issue, "updated_at", what), closing_time(issue, what),
                          std::move(author), answer::integer(issue, "user_notes_count", what),
                          has_tasks(issue, total_tasks, what), total_tasks, completed_tasks,
                          texts(issue, "labels", what), std::move(participants),
                          assignee.is_null() ? Json(NO_ASSIGNE) : assignee, !milestone.is_null(), std::move(details));
  return info;
}

}  // namespace quarvex
