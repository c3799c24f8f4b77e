#pragma once
#include <filesystem>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "Quarvex/Models/AnalysisModels/ActivityRow.hpp"
#include "Quarvex/Utils/AtomicFile.hpp"

namespace quarvex {

// Writes the activity log a third time, as IEEE 1849 XES for process-mining tools, into
// AnalysisResults/Event_Logs/xes below the working directory at construction. The events are
// read off the CSV log's lines, so both files always hold the same rows; inside each trace they
// go by time (rows of one time in the CSV's order), as process-mining tools read them in order.
class XesCreator {
 public:
  // Creates the folder with every missing parent; an existing folder is fine.
  XesCreator();

  // path_dir/<file_name>.xes, for replacing it together with the other event logs: the log
  // named `log_name`, one trace per issue of `line_chunks` (CsvCreator::csv_lines, one issue
  // each), which must outlive the result.
  FileToWrite event_log_xes(const std::string& file_name, const std::string& log_name,
                            const std::vector<std::string>& line_chunks) const;

  // The XES document itself; an issue without rows gets no trace (the CSV log has no line of it).
  static void write_log(std::ostream& out, const std::string& log_name, const std::vector<std::string>& line_chunks);

  // The row's time in XES time form, which the OCEL log shares. Throws QuarvexError naming `log`
  // ("XES", "OCEL") and the issue when it is no stored UTC time.
  static std::string event_time(const ActivityRow& row, std::string_view log);

  // A text as an attribute value of the XES log writes it: escaped so that an XML reader gives it
  // back as it was, broken UTF-8 and characters XML 1.0 forbids as U+FFFD.
  static std::string attribute_text(std::string_view raw);

  const std::filesystem::path& path_dir() const { return path_dir_; }

 private:
  std::filesystem::path path_dir_;
};

}  // namespace quarvex
