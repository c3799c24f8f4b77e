#include "Quarvex/Miners/GitLabCollectors/IssueNotesCollector.hpp"

#include <charconv>
#include <sstream>

#include "Quarvex/Miners/GitLabCollectors/GitLabAnswer.hpp"
#include "Quarvex/Utils/Mentions.hpp"

namespace quarvex {
namespace {

bool contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

std::string without(std::string_view text, char removed) {
  std::string out;
  for (char c : text) {
    if (c != removed) out += c;
  }
  return out;
}

// One left-to-right pass: "a   b" becomes "a  b", as a plain replace of "  " by " " does.
std::string halve_double_spaces(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    out += text[i];
    if (text[i] == ' ' && i + 1 < text.size() && text[i + 1] == ' ') ++i;
  }
  return out;
}

bool all_ascii_digits(std::string_view piece) {
  return !piece.empty() && piece.find_first_not_of("0123456789") == std::string_view::npos;
}

// "added ~12 ~15 labels" -> {12, 15}; in "added ~12 label and removed ~15 label" only what comes
// before the first "and" counts.
std::vector<std::int64_t> added_label_ids(std::string_view body) {
  std::string text = without(body, '~');
  if (contains(text, "removed")) text = text.substr(0, text.find("and"));
  std::vector<std::int64_t> ids;
  std::istringstream pieces(text);
  std::string piece;
  while (pieces >> piece) {
    std::int64_t id = 0;
    auto [end, error] = std::from_chars(piece.data(), piece.data() + piece.size(), id);
    // An id too large for any label cannot match one.
    if (all_ascii_digits(piece) && error == std::errc() && end == piece.data() + piece.size()) {
      ids.push_back(id);
    }
  }
  return ids;
}

ParsedActivity system_note_activity(const std::string& body) {
  std::string filtered = halve_double_spaces(remove_mentions(body));
  if (filtered == "assigned to and unassigned ") {
    std::vector<std::string> mentions = find_mentions(body);
    if (mentions.size() >= 2) {
      return std::vector<GlAssignmentTypeModel>{
          GlAssignmentTypeModel("unassigned", "unassigned " + mentions[1]),
          GlAssignmentTypeModel("assigned to", "assigned to " + mentions[0])};
    }
  }
  for (std::string_view type : ACTIVITY_TYPES) {
    // GitLab 15 renamed tasks to checklist items; the activity keeps its older name.
    bool renamed = type == "marked the task" && contains(filtered, "marked the checklist item");
    if (contains(filtered, type) || renamed) return std::string(type);
  }
  return body;
}

}  // namespace

ParsedActivity parse_activity(const Json& note, const std::vector<GlLabelModel>& labels,
                              const std::string& what) {
  if (!gitlab_answer::boolean(note, "system", what)) return std::string("commented on");
  std::string body = gitlab_answer::text(note, "body", what);
  if (contains(body, "added ~")) return find_label_name(labels, added_label_ids(body));
  if (contains(body, "removed")) return std::monostate{};
  return system_note_activity(body);
}

NotesCollector::NotesCollector(const std::vector<GlLabelModel>& labels) : labels_(labels) {}

ParsedActivity NotesCollector::activity_parser(const Json& activity) const {
  return parse_activity(activity, labels_,
                        "a note of project " + apiService.current_project());
}

ContentContainer<std::vector<GlNote>> NotesCollector::collect_single_issue_notes(std::int64_t iid) {
  const std::string what =
      "the notes of issue " + std::to_string(iid) + " of project " + apiService.current_project();
  std::vector<GlNote> notes;
  std::vector<ActivityRow> rows;
  auto add = [&](const Json& note, std::string content, std::string activity) {
    std::string time = gitlab_answer::stored_time(note, "created_at", what);
    std::string author =
        gitlab_answer::text(gitlab_answer::member(note, "author", what), "name", what);
    rows.push_back(ActivityRow{iid, activity, time, author});
    notes.emplace_back(std::move(content), gitlab_answer::integer(note, "id", what),
                       std::move(time), std::move(author), std::move(activity));
  };
  for (const Json& note : gitlab_answer::list(apiService.get_issue_notes(iid), what)) {
    ParsedActivity parsed = parse_activity(note, labels_, what);
    if (auto* text = std::get_if<std::string>(&parsed)) {
      add(note, gitlab_answer::text(note, "body", what), without(*text, '\n'));
    } else if (auto* added = std::get_if<std::vector<GlLabelModel>>(&parsed)) {
      for (const GlLabelModel& label : *added) {
        add(note, gitlab_answer::text(note, "body", what), label.name());
      }
    } else if (auto* halves = std::get_if<std::vector<GlAssignmentTypeModel>>(&parsed)) {
      for (const GlAssignmentTypeModel& half : *halves) add(note, half.body(), half.action());
    }
  }
  return {std::move(notes), std::move(rows)};
}

}  // namespace quarvex
