#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "Quarvex/Models/AnalysisModels/ActivityRow.hpp"
#include "Quarvex/Utils/AtomicFile.hpp"

namespace quarvex {

// A milestone as the object-centric log holds it; times are GitLab timestamps as sent.
struct OcelMilestone {
  std::int64_t id = 0;
  std::optional<std::int64_t> iid;
  std::string title;
  std::string state;
  std::string updated_at;
};

// One CSV row of an issue with the objects it names besides its issue and actor.
struct OcelIssueEvent {
  ActivityRow row;
  std::optional<std::string> label;  // a label added
  std::optional<OcelMilestone> milestone;
  std::optional<std::int64_t> merge_request;  // its iid
};

// An issue: its current title, labels and milestone, and its rows in CSV order.
struct OcelIssue {
  std::int64_t iid = 0;
  std::string title;
  std::vector<std::string> labels;
  std::optional<OcelMilestone> milestone;
  std::vector<OcelIssueEvent> events;
};

// Writes the activity log once more as an OCEL 2.0 JSON log for object-centric process mining,
// into AnalysisResults/Event_Logs/ocel below the working directory at construction: the same
// rows as the CSV log, each an event of its issue, its actor and the label, milestone or merge
// request it names. Object ids carry their type ("issue:12", "user:Ann"), so they are unique
// across types and the same in every mine of the same data.
class OcelCreator {
 public:
  // Creates the folder with every missing parent; an existing folder is fine.
  OcelCreator();

  // The issues are asked for one at a time while writing (`issue_at(i)`, i below `issue_count`);
  // `milestones` (the project's) and `issue_at` must outlive the result.
  FileToWrite event_log_ocel(const std::string& file_name, const std::vector<OcelMilestone>& milestones,
                             std::size_t issue_count, std::function<OcelIssue(std::size_t)> issue_at) const;

  // The JSON document itself. Throws QuarvexError on a row time not in stored form.
  static void write_log(std::ostream& out, const std::vector<OcelMilestone>& milestones, std::size_t issue_count,
                        const std::function<OcelIssue(std::size_t)>& issue_at);

  const std::filesystem::path& path_dir() const { return path_dir_; }

 private:
  std::filesystem::path path_dir_;
};

}  // namespace quarvex
