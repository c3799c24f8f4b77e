#pragma once
// One row per issue of a stored event log, for the page's issue explorer: who, what, when, the
// per-issue durations by the analysis' own rules, and the issue's address on its server.
#include <optional>
#include <string>

#include "Quarvex/Utils/Json.hpp"
#include "Quarvex/Utils/JsonReader.hpp"

namespace quarvex {

// Where the issues live when the log does not say: the server's address ("https://host/") and
// the project's path on it ("group/project"; absent when the server did not tell).
struct IssueAddresses {
  std::string server_url;
  std::optional<std::string> project_path;
};

class IssueTable {
 public:
  // What the rows read of an event log; everything else is checked as JSON but not kept.
  static const JsonShape& event_log_shape();
  // The rows of the log's `_issues`, in the log's order. Throws Json::exception or TimeFormatError
  // for a value the rows cannot use.
  static Json rows(const Json& event_log, const IssueAddresses& addresses);
  // The stored `_web_url`, else the one built from the server and the project's path; only http
  // and https addresses, else null.
  static Json web_url(const Json& general_info, const IssueAddresses& addresses);
  // The title of the milestone the issue is in; "" when the log shows that it is in one but not
  // which; null when it is in none. What the issue itself names wins over its events, and those
  // over its notes, whose "%2" is looked up in the project's stored milestones.
  static Json milestone(const Json& issue, const Json& milestones = Json::array());
};

}  // namespace quarvex
