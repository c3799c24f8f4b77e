#include "Quarvex/EventLog/xesCreator.hpp"

#include <algorithm>
#include <string_view>
#include <utility>

#include "Quarvex/EventLog/csvCreator.hpp"
#include "Quarvex/Utils/Errors.hpp"
#include "Quarvex/Utils/Progress.hpp"
#include "Quarvex/Utils/TimeStringParser.hpp"
#include "Quarvex/Utils/utf8Text.hpp"

namespace quarvex {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// XML 1.0 admits tab, line feed, carriage return and the characters from the space up, except
// the surrogates (never decoded from valid UTF-8) and U+FFFE, U+FFFF.
bool allowed_in_xml(char32_t c) {
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c != 0xFFFE && c != 0xFFFF);
}

// An attribute value: markup characters as entities, and whitespace other than the space as
// character references, so a reader's attribute normalisation gives back the text as it was.
std::string escaped_attribute_text(std::string_view raw) {
  const std::string text = utf8::replace_invalid(raw);
  std::string out;
  out.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t length = utf8::valid_sequence_length(text, pos);
    const char32_t c = utf8::decode_at(text, pos, length);
    pos += length;
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\t':
        out += "&#9;";
        break;
      case '\n':
        out += "&#10;";
        break;
      case '\r':
        out += "&#13;";
        break;
      default:
        utf8::append(out, allowed_in_xml(c) ? c : kReplacement);
    }
  }
  return out;
}

void attribute(std::ostream& out, std::string_view indent, std::string_view type, std::string_view key,
               std::string_view value) {
  out << indent << '<' << type << " key=\"" << key << "\" value=\"" << XesCreator::attribute_text(value) << "\"/>\n";
}

void write_header(std::ostream& out, const std::string& log_name) {
  out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<log xes.version=\"2.0\">\n"
         "  <extension name=\"Concept\" prefix=\"concept\" uri=\"http://www.xes-standard.org/concept.xesext\"/>\n"
         "  <extension name=\"Time\" prefix=\"time\" uri=\"http://www.xes-standard.org/time.xesext\"/>\n"
         "  <extension name=\"Organizational\" prefix=\"org\" uri=\"http://www.xes-standard.org/org.xesext\"/>\n"
         "  <global scope=\"trace\">\n"
         "    <string key=\"concept:name\" value=\"__INVALID__\"/>\n"
         "  </global>\n"
         "  <global scope=\"event\">\n"
         "    <string key=\"concept:name\" value=\"__INVALID__\"/>\n"
         "    <date key=\"time:timestamp\" value=\"1970-01-01T00:00:00.000+00:00\"/>\n"
         "    <string key=\"org:resource\" value=\"__INVALID__\"/>\n"
         "  </global>\n"
         "  <classifier name=\"Activity\" scope=\"event\" keys=\"concept:name\"/>\n"
         "  <classifier name=\"Activity_and_actor\" scope=\"event\" keys=\"concept:name org:resource\"/>\n";
  attribute(out, "  ", "string", "concept:name", log_name);
}

// Process-mining tools take a trace's events in file order, so they go by time; rows of one time
// keep the CSV's order.
void write_trace(std::ostream& out, std::vector<ActivityRow>& rows) {
  std::vector<std::pair<std::string, const ActivityRow*>> timed;
  timed.reserve(rows.size());
  for (const ActivityRow& row : rows) timed.emplace_back(XesCreator::event_time(row, "XES"), &row);
  std::stable_sort(timed.begin(), timed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  out << "  <trace>\n";
  attribute(out, "    ", "string", "concept:name", std::to_string(rows.front().issue_id));
  for (const auto& [time, row] : timed) {
    out << "    <event>\n";
    attribute(out, "      ", "string", "concept:name", row->activity);
    attribute(out, "      ", "date", "time:timestamp", time);
    attribute(out, "      ", "string", "org:resource", row->actor);
    out << "    </event>\n";
  }
  out << "  </trace>\n";
  rows.clear();
}

}  // namespace

std::string XesCreator::event_time(const ActivityRow& row, std::string_view log) {
  try {
    return TimeStringParser::xml_date_time_of_stored_time(row.time);
  } catch (const TimeFormatError&) {
    throw QuarvexError("The " + std::string(log) + " event log cannot hold the time \"" + utf8::cut(row.time) +
                       "\" of an activity of issue " + std::to_string(row.issue_id));
  }
}

XesCreator::XesCreator() : path_dir_(std::filesystem::current_path() / "AnalysisResults/Event_Logs/xes") {
  std::filesystem::create_directories(path_dir_);
}

void XesCreator::write_log(std::ostream& out, const std::string& log_name,
                           const std::vector<std::string>& line_chunks) {
  write_header(out, log_name);
  std::vector<ActivityRow> trace;
  for (const std::string& chunk : line_chunks) {
    for (ActivityRow& row : CsvCreator::rows_of_lines(chunk)) {
      if (!trace.empty() && row.issue_id != trace.front().issue_id) write_trace(out, trace);
      trace.push_back(std::move(row));
    }
  }
  if (!trace.empty()) write_trace(out, trace);
  out << "</log>\n";
}

FileToWrite XesCreator::event_log_xes(const std::string& file_name, const std::string& log_name,
                                      const std::vector<std::string>& line_chunks) const {
  const std::filesystem::path path = path_dir_ / (file_name + ".xes");
  progress().line("saving xes file at " + path.string());
  return {path, [log_name, &line_chunks](std::ostream& out) { write_log(out, log_name, line_chunks); }};
}

std::string XesCreator::attribute_text(std::string_view raw) { return escaped_attribute_text(raw); }

}  // namespace quarvex
