#pragma once
// Issues in the form the event logs hold them, and the unchanged issues that re-mining takes
// from a project's stored event log instead of asking the server again.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "Quarvex/EventLog/ocelCreator.hpp"
#include "Quarvex/Models/GitLabModels/GlIssue.hpp"
#include "Quarvex/Utils/Json.hpp"

namespace quarvex {

// One issue as both event logs hold it: the JSON record (as its finished text) and its CSV
// lines, which are read off that record, so both files always tell the same.
struct IssueEntry {
  GlIssue issue;
  std::string csv_lines;
};

// The entry of an issue record's JSON form (keys of GlIssue; the parts may be null).
IssueEntry issue_entry(const Json& issue);
IssueEntry issue_entry(const GlIssue& issue);

// The issue as the OCEL log tells it: its rows (as issue_entry gives them) with the label,
// milestone (of `milestones`, the project's, or as a milestone event names it) or merge request
// each names.
OcelIssue ocel_issue(const Json& issue, const std::vector<OcelMilestone>& milestones);
OcelIssue ocel_issue(const GlIssue& issue, const std::vector<OcelMilestone>& milestones);

struct StoredIssue {
  std::string update_time;  // the record's stored "_update_time"
  IssueEntry entry;
};
using StoredIssues = std::unordered_map<std::int64_t, StoredIssue>;

// The issues of the event log at `path` by iid, when it is there, whole, written with today's
// record layout, mined from `server_url` and of project `project_id`; otherwise nothing, never
// an error (the caller then mines everything).
std::optional<StoredIssues> read_stored_issues(const std::filesystem::path& path, const std::string& server_url,
                                               std::int64_t project_id);

}  // namespace quarvex
