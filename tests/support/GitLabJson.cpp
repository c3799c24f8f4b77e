#include "support/GitLabJson.hpp"

#include <utility>

namespace quarvex::test_support {

Json user(const std::string& name, const std::string& username) {
  return {{"id", 1}, {"username", username}, {"name", name}};
}

Json note(int id, bool system, const std::string& body, const std::string& author, const std::string& created_at,
          const std::string& username) {
  return {{"id", id},
          {"body", body},
          {"system", system},
          {"created_at", created_at},
          {"author", user(author, username)},
          {"noteable_type", "Issue"}};
}

Json bare_note(int id, bool system, const std::string& body, const std::string& author, const std::string& username) {
  Json result = note(id, system, body, author, kNoteTime, username);
  result.erase("noteable_type");
  return result;
}

Json issue(int iid, Json notes, Json label_events, const std::string& username) {
  return {{"iid", iid},
          {"id", 1000 + iid},
          {"project_id", 42},
          {"title", "Issue " + std::to_string(iid)},
          {"description", nullptr},
          {"state", "opened"},
          {"created_at", "2021-05-01T12:30:45.678+02:00"},
          {"updated_at", "2021-05-03T08:00:00.000Z"},
          {"closed_at", nullptr},
          {"author", user("Ann", username)},
          {"user_notes_count", 1},
          {"has_tasks", false},
          {"task_completion_status", {{"count", 0}, {"completed_count", 0}}},
          {"labels", Json::array()},
          {"assignee", nullptr},
          {"milestone", nullptr},
          {"participants", Json::array({user("Ann", username)})},
          {"notes", std::move(notes)},
          {"resource_label_events", std::move(label_events)}};
}

Json label_event(const std::string& action, Json label, const std::string& who, int id, const std::string& username) {
  return {{"id", id},
          {"user", user(who, username)},
          {"created_at", "2021-05-04T00:00:00.000Z"},
          {"label", label},
          {"action", action}};
}

Json state_event(int id, const std::string& state, const std::string& who, const std::string& at) {
  return {{"id", id},
          {"user", {{"id", 548513}, {"username", "u"}, {"name", who}, {"state", "active"}}},
          {"created_at", at},
          {"resource_type", "Issue"},
          {"resource_id", 152568900},
          {"state", state}};
}

Json milestone_event(int id, const std::string& action, const std::string& at) {
  return {{"id", id},
          {"user", user("Ann")},
          {"created_at", at},
          {"resource_type", "Issue"},
          {"resource_id", 152568900},
          {"milestone", {{"id", 3}, {"iid", 1}, {"title", "Sprint 1"}}},
          {"action", action}};
}

Json project(int id, const std::string& name, Json issues) {
  return {
      {"id", id},
      {"name", name},
      {"issues", std::move(issues)},
      {"labels", {{{"id", 12}, {"name", "Urgent"}}, {{"id", 15}, {"name", "Doing"}}, {{"id", 20}, {"name", "Later"}}}},
      {"members", {{{"id", 1}, {"username", "ann"}, {"name", "Ann"}}}},
      {"events", Json::array()},
      {"milestones", Json::array()},
      {"branches",
       {{{"name", "main"},
         {"merged", false},
         {"default", true},
         {"commit", {{"committed_date", "2021-05-01T00:00:00.000+00:00"}}}}}},
      {"commits", {{{"id", "c1"}, {"author_name", "Ann"}, {"committed_date", "2021-05-01T00:00:00.000+00:00"}}}},
      {"merge_requests",
       {{{"iid", 1}, {"state", "merged"}, {"updated_at", "2021-05-01T00:00:00Z"}},
        {{"iid", 2}, {"state", "opened"}, {"updated_at", "2021-05-01T00:00:00Z"}}}}};
}

}  // namespace quarvex::test_support
