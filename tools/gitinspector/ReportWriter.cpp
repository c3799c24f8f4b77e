#include "ReportWriter.hpp"

#include <cctype>
#include <cstdio>
#include <utility>
#include <vector>

#include "Md5.hpp"

namespace gitinspector {
namespace {

using Members = std::vector<std::pair<std::string, std::string>>;  // key, value already as JSON text

std::string tabs(int depth) { return std::string(static_cast<std::size_t>(depth), '\t'); }

std::string object(const Members& members, int depth) {
  std::string text = "{\n";
  for (std::size_t i = 0; i < members.size(); ++i) {
    text += tabs(depth + 1) + json_string(members[i].first) + ": " + members[i].second;
    text += i + 1 < members.size() ? ",\n" : "\n";
  }
  return text + tabs(depth) + "}";
}

// Objects written at `depth`, joined as `},{`, the `]` right after the last one.
std::string object_list(const std::vector<Members>& items, int depth) {
  std::string text = "[\n" + tabs(depth);
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) text += ",";
    text += object(items[i], depth);
  }
  return text + "]";
}

std::string string_list(const std::vector<std::string>& items) {
  std::string text = "[ ";
  for (std::size_t i = 0; i < items.size(); ++i) text += (i > 0 ? ", " : "") + json_string(items[i]);
  return text + " ]";
}

std::string fixed(double value, int decimals) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
  return buffer;
}

Members person_members(const Person& who) {
  return {{"name", json_string(who.name)},
          {"email", json_string(who.email)},
          {"gravatar", json_string(gravatar_url(who.email))}};
}

std::string changes_section(const Report& report) {
  std::vector<Members> authors;
  for (const ChangesRow& row : report.changes) {
    Members m = person_members(row.who);
    m.insert(m.end(), {{"commits", std::to_string(row.commits)},
                       {"insertions", std::to_string(row.insertions)},
                       {"deletions", std::to_string(row.deletions)},
                       {"percentage_of_changes", fixed(row.percentage, 2)}});
    authors.push_back(std::move(m));
  }
  return object({{"message", json_string("The following historical commit information, by author, was found")},
                 {"authors", object_list(authors, 3)}},
                2);
}

std::string blame_section(const Report& report) {
  std::vector<Members> authors;
  for (const BlameRow& row : report.blame) {
    Members m = person_members(row.who);
    m.insert(m.end(), {{"rows", std::to_string(row.rows)},
                       {"stability", fixed(row.stability, 1)},
                       {"age", fixed(row.age, 1)},
                       {"percentage_in_comments", fixed(row.percentage_in_comments, 2)}});
    authors.push_back(std::move(m));
  }
  return object({{"message", json_string("Below are the number of rows from each author that have survived and "
                                         "are still intact in the current revision")},
                 {"authors", object_list(authors, 3)}},
                2);
}

std::string timeline_section(const Report& report) {
  std::vector<Members> periods;
  for (const TimelinePeriod& period : report.timeline) {
    std::vector<Members> authors;
    for (const TimelineEntry& entry : period.authors) {
      Members m = person_members(entry.who);
      m.emplace_back("work", json_string(entry.work));
      authors.push_back(std::move(m));
    }
    periods.push_back({{"name", json_string(period.name)},
                       {"authors", object_list(authors, 4)},
                       {"modified_rows", std::to_string(period.modified_rows)}});
  }
  return object({{"message", json_string("The following history timeline has been gathered from the repository")},
                 {"period_length", json_string(*report.timeline_in_weeks ? "week" : "month")},
                 {"periods", object_list(periods, 3)}},
                2);
}

std::string metrics_section(const std::vector<Violation>& violations) {
  if (violations.empty()) {
    return object({{"message", json_string("No metrics violations were found in the repository")}}, 2);
  }
  std::vector<Members> items;
  for (const Violation& v : violations) {
    items.push_back({{"type", json_string(v.type)},
                     {"file_name", json_string(v.file_name)},
                     {"value", v.fractional ? fixed(v.value, 3) : fixed(v.value, 0)}});
  }
  return object({{"violations", object_list(items, 3)}}, 2);
}

std::string responsibilities_section(const std::vector<Responsibility>& responsibilities) {
  std::vector<Members> authors;
  for (const Responsibility& r : responsibilities) {
    std::vector<Members> files;
    for (const ResponsibleFile& file : r.files) {
      files.push_back({{"name", json_string(file.path)}, {"rows", std::to_string(file.rows)}});
    }
    Members m = person_members(r.who);
    m.emplace_back("files", object_list(files, 4));
    authors.push_back(std::move(m));
  }
  return object({{"message", json_string("The following responsibilities, by author, were found in the current "
                                         "revision of the repository (comments are excluded from the line "
                                         "count, if possible)")},
                 {"authors", object_list(authors, 3)}},
                2);
}

std::string extensions_section(const Extensions& extensions) {
  return object({{"message", json_string("The extensions below were found in the repository history")},
                 {"used", string_list(extensions.used)},
                 {"unused", string_list(extensions.unused)}},
                2);
}

// Length of the valid UTF-8 sequence at `text[i]`, 0 when it is not one.
std::size_t utf8_length(std::string_view text, std::size_t i) {
  auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  unsigned char lead = byte(i);
  std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
  if (length == 0 || i + length > text.size()) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
  }
  if (length == 2 && lead < 0xC2) return 0;                          // overlong
  if (length == 3 && lead == 0xE0 && byte(i + 1) < 0xA0) return 0;   // overlong
  if (length == 3 && lead == 0xED && byte(i + 1) >= 0xA0) return 0;  // surrogate
  if (length == 4 && lead == 0xF0 && byte(i + 1) < 0x90) return 0;   // overlong
  if (length == 4 && (lead > 0xF4 || (lead == 0xF4 && byte(i + 1) >= 0x90))) return 0;
  return length;
}

}  // namespace

std::string json_string(std::string_view text) {
  std::string out = "\"";
  for (std::size_t i = 0; i < text.size();) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    std::size_t length = utf8_length(text, i);
    if (length == 0) {
      out += "\xEF\xBF\xBD";
      ++i;
      continue;
    }
    if (length > 1) {
      out.append(text.substr(i, length));
    } else if (c == '"') {
      out += "\\\"";
    } else if (c == '\\') {
      out += "\\\\";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c < 0x20 || c == 0x7F) {
      char buffer[8];
      std::snprintf(buffer, sizeof buffer, "\\u%04x", c);
      out += buffer;
    } else {
      out += static_cast<char>(c);
    }
    i += length;
  }
  return out + "\"";
}

std::string gravatar_url(std::string_view email) {
  std::string key(email);
  while (!key.empty() && std::isspace(static_cast<unsigned char>(key.back()))) key.pop_back();
  std::size_t start = 0;
  while (start < key.size() && std::isspace(static_cast<unsigned char>(key[start]))) ++start;
  key.erase(0, start);
  for (char& c : key) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return "https://www.gravatar.com/avatar/" + md5_hex(key) + "?default=identicon";
}

std::string write_report(const Report& report) {
  Members top{{"version", json_string(kVersion)},
              {"repository", json_string(report.repository)},
              {"report_date", json_string(report.report_date)}};
  if (report.exception) {
    // The one member after the header, then a blank line before the closing braces.
    std::string text = "{\n\t\"gitinspector\": {\n";
    for (const auto& [key, value] : top) text += tabs(2) + json_string(key) + ": " + value + ",\n";
    return text + tabs(2) + json_string("exception") + ": " +
           json_string("No commited files with the specified extensions were found") + "\n\n\t}\n}\n";
  }
  top.emplace_back("changes", changes_section(report));
  top.emplace_back("blame", blame_section(report));
  if (report.timeline_in_weeks) top.emplace_back("timeline", timeline_section(report));
  if (report.metrics) top.emplace_back("metrics", metrics_section(*report.metrics));
  if (report.responsibilities) top.emplace_back("responsibilities", responsibilities_section(*report.responsibilities));
  if (report.extensions) top.emplace_back("extensions", extensions_section(*report.extensions));
  return "{\n\t\"gitinspector\": " + object(top, 1) + "\n}\n";
}

}  // namespace gitinspector
