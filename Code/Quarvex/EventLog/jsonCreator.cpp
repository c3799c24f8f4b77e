#include "Quarvex/EventLog/jsonCreator.hpp"

#include "Quarvex/Utils/Errors.hpp"
#include "Quarvex/Utils/JsonInput.hpp"
#include "Quarvex/Utils/Progress.hpp"
#include "Quarvex/Utils/TextFile.hpp"

namespace quarvex {

JsonCreator::JsonCreator()
    : d_path_(std::filesystem::current_path()),
      dir_name_("AnalysisResults/Event_Logs/json"),
      path_dir_(d_path_ / dir_name_) {
  // One level only: the CSV writer, built first at start-up, makes the parents.
  std::filesystem::create_directory(path_dir_);
}

void JsonCreator::save_event_log_json(const std::string& file_name, const GlProjectInfos& gl_issues) const {
  FileToWrite file = event_log_json(file_name, gl_issues);
  write_file_atomically(file.path, file.write);
}

FileToWrite JsonCreator::event_log_json(const std::string& file_name, const GlProjectInfos& gl_issues) const {
  const std::filesystem::path path = path_dir_ / (file_name + ".json");
  progress().line("saving json file at " + path.string());
  return {path, [&gl_issues](std::ostream& out) { NestedObjectJsonConverter::write(out, gl_issues); }};
}

Json JsonCreator::load_json(const std::string& file_name) const {
  const std::filesystem::path path = path_dir_ / (file_name + ".json");
  const std::optional<std::string> text = read_whole_file(path);
  if (!text) throw QuarvexError("No such file or directory: '" + path.string() + "'");
  return parse_json_input(*text, "Event log " + path.string());
}

}  // namespace quarvex
