#pragma once
#include <filesystem>
#include <string>

#include "Quarvex/Models/GitLabModels/GlProjectInfos.hpp"
#include "Quarvex/Utils/AtomicFile.hpp"
#include "Quarvex/Utils/Json.hpp"
#include "Quarvex/Utils/NestedObjectJsonConverter.hpp"

namespace quarvex {

// Writes and reads the JSON event logs in AnalysisResults/Event_Logs/json below the working
// directory at construction. Also turns any record into its JSON text for the analysers.
class JsonCreator {
 public:
  // Creates only the last level `json`: a missing parent is an error, an existing folder is fine.
  JsonCreator();

  // Creates or replaces path_dir/<file_name>.json with the project's record graph.
  void save_event_log_json(const std::string& file_name, const GlProjectInfos& gl_issues) const;
  // The same file, for replacing it together with others; `gl_issues` must outlive the result.
  FileToWrite event_log_json(const std::string& file_name, const GlProjectInfos& gl_issues) const;

  template <JsonConvertible T>
  std::string make_json(const T& obj) const {
    return json_nested_convert_.to_json(obj);
  }

  // The parsed event log path_dir/<file_name>.json; throws when it is missing or not JSON.
  Json load_json(const std::string& file_name) const;

  const std::filesystem::path& d_path() const { return d_path_; }
  const std::filesystem::path& dir_name() const { return dir_name_; }
  const std::filesystem::path& path_dir() const { return path_dir_; }

 private:
  std::filesystem::path d_path_;
  std::filesystem::path dir_name_;
  std::filesystem::path path_dir_;
  NestedObjectJsonConverter json_nested_convert_;
};

}  // namespace quarvex
