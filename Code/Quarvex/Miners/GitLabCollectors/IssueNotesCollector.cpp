#include "Quarvex/Miners/GitLabCollectors/IssueNotesCollector.hpp"

#include <charconv>
#include <optional>
#include <sstream>

#include "Quarvex/Miners/GitLabCollectors/GitLabAnswer.hpp"
#include "Quarvex/Utils/Mentions.hpp"

namespace quarvex {
namespace {

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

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

// Servers before late 2016 began some system notes in other words; each is read as the same note
// in today's words. Old state changes are handled apart: today's form of those is a bare word.
struct OlderWording {
  std::string_view older;
  std::string_view current;
};
constexpr OlderWording kOlderWordings[] = {
    {"Added ~", "added ~"},
    {"Removed ~", "removed ~"},
    {"Mentioned in ", "mentioned in "},
    {"Reassigned to ", "assigned to "},
    {"Milestone changed to ", "changed milestone to "},
    {"Title changed from ", "changed title from "},
};

std::string in_current_words(const std::string& body) {
  for (const auto& [older, current] : kOlderWordings) {
    if (body.starts_with(older)) return std::string(current) + body.substr(older.size());
  }
  return body;
}

std::optional<std::string> older_state_change(std::string_view body) {
  constexpr std::string_view kOlder = "Status changed to ";
  if (!body.starts_with(kOlder)) return std::nullopt;
  std::string_view state = body.substr(kOlder.size());
  if (state == "closed" || state == "reopened" || state == "merged") return std::string(state);
  return std::nullopt;
}

// `unclassified`: the activity of a note of no known type.
ParsedActivity system_note_activity(const std::string& body, const std::string& unclassified) {
  std::string filtered = halve_double_spaces(remove_mentions(body));
  if (filtered == "assigned to and unassigned ") {
    std::vector<std::string> mentions = find_mentions(body);
    if (mentions.size() >= 2) {
      return std::vector<GlAssignmentTypeModel>{GlAssignmentTypeModel("unassigned", "unassigned " + mentions[1]),
                                                GlAssignmentTypeModel("assigned to", "assigned to " + mentions[0])};
    }
  }
  for (std::string_view type : ACTIVITY_TYPES) {
    // GitLab 15 renamed tasks to checklist items; the activity keeps its older name.
    bool renamed = type == "marked the task" && contains(filtered, "marked the checklist item");
    if (contains(filtered, type) || renamed) return std::string(type);
  }
  return unclassified;
}

}  // namespace

ParsedActivity parse_activity(const Json& note, const std::vector<GlLabelModel>& labels, const std::string& what) {
  if (!gitlab_answer::boolean(note, "system", what)) return std::string("commented on");
  const std::string sent = gitlab_answer::text(note, "body", what);
  if (std::optional<std::string> state = older_state_change(sent)) return *state;
  const std::string body = in_current_words(sent);
  if (contains(body, "added ~")) return find_label_name(labels, added_label_ids(body));
  if (contains(body, "removed")) return std::monostate{};
  return system_note_activity(body, sent);
}

NotesCollector::NotesCollector(const std::vector<GlLabelModel>& labels) : labels_(labels) {}

ParsedActivity NotesCollector::activity_parser(const Json& activity) const {
  return parse_activity(activity, labels_, "a note of project " + apiService.current_project());
}

std::vector<GlNote> NotesCollector::collect_single_issue_notes(std::int64_t iid) {
  const std::string what = "the notes of issue " + std::to_string(iid) + " of project " + apiService.current_project();
  return note_records(apiService.get_issue_notes(iid), labels_, what);
}

std::vector<GlNote> note_records(const Json& notes, const std::vector<GlLabelModel>& labels, const std::string& what) {
  namespace answer = gitlab_answer;
  std::vector<GlNote> records;
  auto add = [&](const Json& note, std::string content, std::string activity) {
    std::string time = answer::stored_time(note, "created_at", what);
    std::string author = answer::actor_name(note, "author", what);
    std::optional<std::string> username = answer::actor_username(note, "author", what);
    const bool internal = answer::flag(note, "internal", what);
    const bool confidential = answer::flag(note, "confidential", what);
    records.emplace_back(std::move(content), answer::integer(note, "id", what), std::move(time), std::move(author),
                         std::move(activity), std::move(username), internal || confidential);
  };
  for (const Json& note : answer::list(notes, what)) {
    ParsedActivity parsed = parse_activity(note, labels, what);
    if (auto* text = std::get_if<std::string>(&parsed)) {
      add(note, answer::text(note, "body", what), without(*text, '\n'));
    } else if (auto* added = std::get_if<std::vector<GlLabelModel>>(&parsed)) {
      for (const GlLabelModel& label : *added) add(note, answer::text(note, "body", what), label.name());
    } else if (auto* halves = std::get_if<std::vector<GlAssignmentTypeModel>>(&parsed)) {
      for (const GlAssignmentTypeModel& half : *halves) add(note, half.body(), half.action());
    }
  }
  return records;
}

}  // namespace quarvex
