#include "Quarvex/EventLog/csvCreator.hpp"

#include <charconv>
#include <string_view>

#include "Quarvex/Utils/AtomicFile.hpp"
#include "Quarvex/Utils/Errors.hpp"
#include "Quarvex/Utils/Progress.hpp"

namespace quarvex {
namespace {

// Quoted only when it has to be; inner quotes doubled.
void append_field(std::string& out, std::string_view field) {
  if (field.find_first_of(",\"\r\n") == std::string_view::npos) {
    out += field;
    return;
  }
  out += '"';
  for (char c : field) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

void append_row(std::string& out, std::initializer_list<std::string_view> fields) {
  bool first = true;
  for (std::string_view field : fields) {
    if (!first) out += ',';
    append_field(out, field);
    first = false;
  }
  out += "\r\n";
}

[[noreturn]] void not_csv_lines(std::size_t at) {
  throw QuarvexError("The CSV lines of the event log are broken at byte " + std::to_string(at));
}

// Reads one field at `pos` and the separator after it; true when that separator ended the row.
bool read_field(std::string_view lines, std::size_t& pos, std::string& field) {
  field.clear();
  if (pos < lines.size() && lines[pos] == '"') {
    for (++pos;; ++pos) {
      if (pos >= lines.size()) not_csv_lines(pos);
      if (lines[pos] != '"') {
        field += lines[pos];
      } else if (pos + 1 < lines.size() && lines[pos + 1] == '"') {
        field += '"';
        ++pos;
      } else {
        ++pos;
        break;
      }
    }
  } else {
    const std::size_t end = lines.find_first_of(",\r", pos);
    if (end == std::string_view::npos) not_csv_lines(lines.size());
    field.assign(lines.substr(pos, end - pos));
    pos = end;
  }
  if (lines.substr(pos, 1) == ",") {
    ++pos;
    return false;
  }
  if (lines.substr(pos, 2) == "\r\n") {
    pos += 2;
    return true;
  }
  not_csv_lines(pos);
}

std::int64_t issue_id_of(const std::string& field, std::size_t at) {
  std::int64_t id = 0;
  const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), id);
  if (error != std::errc() || end != field.data() + field.size()) not_csv_lines(at);
  return id;
}

}  // namespace

CsvCreator::CsvCreator()
    : d_path_(std::filesystem::current_path()),
      dir_name_("AnalysisResults/Event_Logs/csv"),
      path_dir_(d_path_ / dir_name_) {
  std::filesystem::create_directories(path_dir_);
}

std::string CsvCreator::csv_lines(const std::vector<ActivityRow>& rows) {
  std::string text;
  for (const auto& row : rows) {
    append_row(text, {std::to_string(row.issue_id), row.activity, row.time, row.actor});
  }
  return text;
}

std::vector<ActivityRow> CsvCreator::rows_of_lines(std::string_view lines) {
  std::vector<ActivityRow> rows;
  std::string id;
  for (std::size_t pos = 0; pos < lines.size();) {
    const std::size_t row_start = pos;
    ActivityRow row;
    std::string* fields[] = {&id, &row.activity, &row.time, &row.actor};
    for (std::size_t f = 0; f < 4; ++f) {
      if (read_field(lines, pos, *fields[f]) != (f == 3)) not_csv_lines(pos);
    }
    row.issue_id = issue_id_of(id, row_start);
    rows.push_back(std::move(row));
  }
  return rows;
}

void CsvCreator::create_event_log_csv(const std::string& file_name,
                                      const std::vector<std::vector<ActivityRow>>& data) const {
  FileToWrite file = event_log_csv(file_name, data);
  write_file_atomically(file.path, file.write);
}

FileToWrite CsvCreator::event_log_csv(const std::string& file_name,
                                      const std::vector<std::vector<ActivityRow>>& data) const {
  const std::filesystem::path path = path_dir_ / (file_name + ".csv");
  progress().line("saving csv file at " + path.string());
  return {path, [&data](std::ostream& out) {
            std::string text;
            append_row(text, {"ID", "Activity", "Time", "Actor"});
            for (const auto& group : data) {
              for (const auto& row : group) {
                append_row(text, {std::to_string(row.issue_id), row.activity, row.time, row.actor});
                out << text;  // row by row: the whole text is never held at once
                text.clear();
              }
            }
            out << text;
          }};
}

FileToWrite CsvCreator::event_log_csv_lines(const std::string& file_name,
                                            const std::vector<std::string>& line_chunks) const {
  const std::filesystem::path path = path_dir_ / (file_name + ".csv");
  progress().line("saving csv file at " + path.string());
  return {path, [&line_chunks](std::ostream& out) {
            std::string header;
            append_row(header, {"ID", "Activity", "Time", "Actor"});
            out << header;
            for (const std::string& chunk : line_chunks) out << chunk;
          }};
}

}  // namespace quarvex
