#include "Quarvex/Utils/AtomicFile.hpp"

#include <memory>
#include <string>
#include <system_error>

#include "Quarvex/Platform/StagedFile.hpp"
#include "Quarvex/Utils/Errors.hpp"
#include "Quarvex/Utils/Json.hpp"
#include "Quarvex/Utils/JsonInput.hpp"
#include "Quarvex/Utils/TextFile.hpp"

namespace quarvex {
namespace {

void remove_quietly(const std::filesystem::path& path) {
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
}

std::unique_ptr<StagedFile> staged(const FileToWrite& file) {
  auto result = std::make_unique<StagedFile>(file.path);
  file.write(result->stream());
  result->finish();
  return result;
}

// [[temporary, target], ...]
Json journal_entries(const std::vector<std::unique_ptr<StagedFile>>& files) {
  Json entries = Json::array();
  for (const auto& file : files) entries.push_back(Json::array({file->temporary().string(), file->target().string()}));
  return entries;
}

std::string replaced_so_far(const std::vector<std::unique_ptr<StagedFile>>& files, std::size_t done) {
  std::string names;
  for (std::size_t i = 0; i < done; ++i) names += (names.empty() ? "" : ", ") + files[i]->target().string();
  return names.empty() ? std::string("none of the files") : names;
}

}  // namespace

void write_file_atomically(const std::filesystem::path& path, std::string_view content) {
  write_file_atomically(
      path, [content](std::ostream& out) { out.write(content.data(), static_cast<std::streamsize>(content.size())); });
}

void write_file_atomically(const std::filesystem::path& path, const std::function<void(std::ostream&)>& write) {
  staged({path, write})->replace_target();
}

void replace_files_together(const std::vector<FileToWrite>& files, const std::filesystem::path& journal) {
  finish_interrupted_replacement(journal);
  std::vector<std::unique_ptr<StagedFile>> ready;
  for (const FileToWrite& file : files) ready.push_back(staged(file));
  write_file_atomically(journal, journal_entries(ready).dump());
  for (auto& file : ready) file->keep_temporary();
  for (std::size_t i = 0; i < ready.size(); ++i) {
    try {
      ready[i]->replace_target();
    } catch (const QuarvexError& error) {
      throw QuarvexError(std::string(error.what()) + " (replaced already: " + replaced_so_far(ready, i) +
                         "; the next run completes the replacement)");
    }
  }
  remove_quietly(journal);
}

void finish_interrupted_replacement(const std::filesystem::path& journal) {
  const std::optional<std::string> text = read_whole_file(journal);
  if (!text) return;
  Json entries;
  try {
    entries = parse_json_input(*text, journal.string(), JsonErrorDetail::None);
  } catch (const JsonInputError&) {
  }
  if (!entries.is_array()) throw QuarvexError("Cannot read the replacement journal " + journal.string());
  for (const Json& entry : entries) {
    if (!entry.is_array() || entry.size() != 2 || !entry[0].is_string() || !entry[1].is_string()) {
      throw QuarvexError("Cannot read the replacement journal " + journal.string());
    }
    const std::filesystem::path temporary = entry[0].get<std::string>();
    // Renamed before the interruption when it is gone.
    if (std::filesystem::exists(std::filesystem::symlink_status(temporary))) {
      rename_durably(temporary, entry[1].get<std::string>());
    }
  }
  remove_quietly(journal);
}

std::vector<std::string> repair_after_crash(const std::filesystem::path& folder, std::string_view journal_suffix) {
  std::vector<std::filesystem::path> folders{folder};
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    if (entry.is_directory(error)) folders.push_back(entry.path());
  }
  std::vector<std::string> problems;
  for (const auto& each : folders) {
    for (const auto& entry : std::filesystem::directory_iterator(each, error)) {
      if (!entry.path().filename().string().ends_with(journal_suffix)) continue;
      try {
        finish_interrupted_replacement(entry.path());
      } catch (const QuarvexError& failure) {
        problems.emplace_back(failure.what());
      }
    }
  }
  // A journal still waiting may name temporaries: they stay until it is completed.
  if (!problems.empty()) return problems;
  for (const auto& each : folders) {
    for (const auto& temporary : abandoned_temporaries(each)) remove_quietly(temporary);
  }
  return problems;
}

}  // namespace quarvex
