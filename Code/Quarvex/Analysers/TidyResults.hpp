#pragma once
// The analyses' payloads as one long table for notebooks: one number per row, with the scope,
// the project, the period and, where the figure is someone's, the person.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Quarvex/ConnectionServices/CommandRegistry.hpp"
#include "Quarvex/EventLog/Pseudonyms.hpp"
#include "Quarvex/Utils/Json.hpp"

namespace quarvex::tidy {

struct Row {
  std::string scope;  // "project", "group" or "projects"
  std::optional<std::int64_t> project_id;
  std::string project;
  std::string period_from;  // ISO dates; both empty for the whole history
  std::string period_to;
  std::string figure;
  std::string person;  // empty for the project's own figures
  Json value;          // a number, or null
  std::string unit;
};

// What was analysed: `project_ids` in the payloads' project order, no boxes for the whole history.
struct Request {
  std::string scope;
  std::vector<std::int64_t> project_ids;
  std::vector<TimeBox> boxes;
};

// The single-project command's repository lists, one element per period (each may be empty).
struct RepositoryLists {
  const Json& git_statistics;
  const Json& git_user_lists;
  const Json& git_group_payloads;
  const Json& wiki_statistics;
  const Json& wiki_user_lists;
  const Json& wiki_page_counts;
};

// Rows of the raw GitLab statistics nested per period, then per project (as the group commands
// send them; a single project's list per period is the same with one project each).
std::vector<Row> gitlab_rows(const Request& request, const Json& raw_per_period);
std::vector<Row> repository_rows(const Request& request, const std::string& project_name, const RepositoryLists& lists);

inline constexpr const char* kHeader = "scope,project_id,project,period_from,period_to,figure,person,value,unit";
// RFC 4180 with CR LF row ends; a text cell beginning with = + - @, tab or CR gets a leading ' so
// spreadsheets do not take it for a formula. With `pseudonyms`, every person is their pseudonym.
std::string csv(const std::vector<Row>& rows, const Pseudonyms* pseudonyms = nullptr);
// The same rows as JSON objects keyed by the header's names, for the page.
Json json(const std::vector<Row>& rows, const Pseudonyms* pseudonyms = nullptr);

}  // namespace quarvex::tidy
