#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "Quarvex/Miners/GitLabCollectors/GitLabCollector.hpp"
#include "Quarvex/Miners/GitLabCollectors/LabelsCollector.hpp"
#include "Quarvex/Models/AnalysisModels/GlAssignmentTypeModel.hpp"
#include "Quarvex/Models/GitLabModels/GlLabelModel.hpp"
#include "Quarvex/Models/GitLabModels/GlNote.hpp"
#include "Quarvex/Utils/Json.hpp"

namespace quarvex {

// The system-note activities, in priority order: when a note holds several, the first one wins.
inline constexpr std::array<std::string_view, 14> ACTIVITY_TYPES = {"changed milestone",
                                                                    "assigned to",
                                                                    "unassigned",
                                                                    "marked the task",
                                                                    "created merge request",
                                                                    "closed via merge request",
                                                                    "changed title",
                                                                    "changed due date to",
                                                                    "changed time estimate",
                                                                    "mentioned in commit",
                                                                    "time spent",
                                                                    "mentioned in merge request",
                                                                    "mentioned in issue",
                                                                    "created branch"};

// What one note stands for: nothing (the note is dropped), an activity text, the labels it
// added, or the two halves of an "assigned to ... and unassigned ..." note.
using ParsedActivity =
    std::variant<std::monostate, std::string, std::vector<GlLabelModel>, std::vector<GlAssignmentTypeModel>>;

// Classifies one note object (reads `system` and `body`) against the project's labels; notes in
// the wording of older servers count as their current form. `what` names the note in errors.
ParsedActivity parse_activity(const Json& note, const std::vector<GlLabelModel>& labels, const std::string& what);

// The records of an issue's notes (a list as GitLab sends it), classified against the
// project's labels. A note of a deleted author is the ghost's. `what` names the list in errors.
std::vector<GlNote> note_records(const Json& notes, const std::vector<GlLabelModel>& labels, const std::string& what);

// The classified notes of one issue, against the project's labels (loaded once per project by
// the caller, which keeps them while the collector lives).
class NotesCollector : public GitLabCollector {
 public:
  explicit NotesCollector(const std::vector<GlLabelModel>& labels);

  std::vector<GlNote> collect_single_issue_notes(std::int64_t iid);
  ParsedActivity activity_parser(const Json& activity) const;

 private:
  const std::vector<GlLabelModel>& labels_;
};

}  // namespace quarvex
