#include "Quarvex/Utils/csvCreator.hpp"

#include <string_view>

#include "Quarvex/Utils/AtomicFile.hpp"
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
