#pragma once
// GitLab's answers as the fake server hands them out, in the field order GitLab writes them.
#include <string>

#include "Quarvex/Utils/Json.hpp"

namespace quarvex::test_support {

inline constexpr const char* kNoteTime = "2021-05-02T10:00:00.000Z";

Json user(const std::string& name, const std::string& username = "u");

// A note as an issue's notes listing sends it.
Json note(int id, bool system, const std::string& body, const std::string& author = "Ann",
          const std::string& created_at = kNoteTime, const std::string& username = "u");
// The same without "noteable_type", which older servers leave out.
Json bare_note(int id, bool system, const std::string& body, const std::string& author = "Ann",
               const std::string& username = "u");

// An open issue by Ann with no description, tasks, labels, assignee or milestone.
Json issue(int iid, Json notes = Json::array(), Json label_events = Json::array(), const std::string& username = "u");

Json label_event(const std::string& action, Json label, const std::string& who = "Ann", int id = 1,
                 const std::string& username = "u");
// A state event as gitlab.com sends it (2024: no "closed" note is written any more).
Json state_event(int id, const std::string& state, const std::string& who, const std::string& at);
Json milestone_event(int id, const std::string& action, const std::string& at);

// A project with three labels, one member, one branch, one commit and two merge requests.
Json project(int id, const std::string& name, Json issues);

}  // namespace quarvex::test_support
