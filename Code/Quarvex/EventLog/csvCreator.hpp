#pragma once
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "Quarvex/Models/AnalysisModels/ActivityRow.hpp"
#include "Quarvex/Utils/AtomicFile.hpp"

namespace quarvex {

// Writes the CSV event logs (ID, Activity, Time, Actor; CR LF row ends; UTF-8) into
// AnalysisResults/Event_Logs/csv below the working directory at construction.
class CsvCreator {
 public:
  // Creates the folder with every missing parent; an existing folder is fine.
  CsvCreator();

  // Creates or replaces path_dir/<file_name>.csv: the header, then the groups' rows in order.
  void create_event_log_csv(const std::string& file_name, const std::vector<std::vector<ActivityRow>>& data) const;
  // The same file, for replacing it together with others; `data` must outlive the result.
  FileToWrite event_log_csv(const std::string& file_name, const std::vector<std::vector<ActivityRow>>& data) const;
  // The same with the rows already turned into lines (csv_lines), written chunk by chunk;
  // `line_chunks` must outlive the result.
  FileToWrite event_log_csv_lines(const std::string& file_name, const std::vector<std::string>& line_chunks) const;
  // The lines of these rows as the file holds them: a kept form far smaller than the rows.
  static std::string csv_lines(const std::vector<ActivityRow>& rows);
  // The rows back from such lines, so other forms of the log are read off the CSV's own text.
  // Throws QuarvexError on text that csv_lines cannot have written.
  static std::vector<ActivityRow> rows_of_lines(std::string_view lines);

  const std::filesystem::path& d_path() const { return d_path_; }
  const std::filesystem::path& dir_name() const { return dir_name_; }
  const std::filesystem::path& path_dir() const { return path_dir_; }

 private:
  std::filesystem::path d_path_;
  std::filesystem::path dir_name_;
  std::filesystem::path path_dir_;
};

}  // namespace quarvex
