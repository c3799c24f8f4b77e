#include "Quarvex/Utils/AtomicFile.hpp"

#include <algorithm>
#include <memory>
#include <utility>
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

// A file's name as a journal in `folder` spells it; throws when the journal could not name it.
std::string journal_name(const std::filesystem::path& file, const std::filesystem::path& folder,
                         const std::vector<std::string>& subfolders) {
  const std::string name = file.lexically_relative(folder).generic_string();
  if (!journal_entry_problem(name, subfolders).empty()) {
    throw QuarvexError("Cannot replace " + file.string() + " together with the files of " + folder.string());
  }
  return name;
}

// [[temporary, target], ...], each relative to the journal's folder.
Json journal_entries(const std::vector<std::unique_ptr<StagedFile>>& files, const std::filesystem::path& folder,
                     const std::vector<std::string>& subfolders) {
  Json entries = Json::array();
  for (const auto& file : files) {
    entries.push_back(Json::array(
        {journal_name(file->temporary(), folder, subfolders), journal_name(file->target(), folder, subfolders)}));
  }
  return entries;
}

bool is_plain_name(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  return std::none_of(name.begin(), name.end(),
                      [](char c) { return c == '/' || static_cast<unsigned char>(c) < 0x20 || c == 0x7f; });
}

std::string_view subfolder_of(std::string_view entry) {
  const std::size_t slash = entry.find('/');
  return slash == std::string_view::npos ? std::string_view() : entry.substr(0, slash);
}

std::string refused(const std::filesystem::path& journal, const std::string& why) {
  return "The replacement journal " + journal.string() + " " + why +
         ": it was left as it is and none of its files was moved (remove it once you have looked at it)";
}

// Journals of earlier versions named their files by absolute paths: one that lies in the journal's
// own folder is read as the name relative to it, so a replacement they left cut short still
// completes. Anything else stays as written, for the checks to refuse.
std::string relative_to_folder(const std::string& name, const std::filesystem::path& folder) {
  const std::filesystem::path path(name);
  if (!path.is_absolute() || name.find('\0') != std::string::npos) return name;
  std::error_code error;
  const std::filesystem::path base = std::filesystem::absolute(folder, error).lexically_normal();
  if (error) return name;
  const std::filesystem::path relative = path.lexically_normal().lexically_relative(base);
  if (relative.empty() || relative.is_absolute() || *relative.begin() == "..") return name;
  return relative.string();
}

// The [temporary, target] pairs of a journal, each checked before any file is moved.
std::vector<std::pair<std::filesystem::path, std::filesystem::path>> journal_pairs(
    const std::filesystem::path& journal, const std::string& text, const std::vector<std::string>& subfolders) {
  Json entries;
  try {
    entries = parse_json_input(text, journal.string(), JsonErrorDetail::None);
  } catch (const JsonInputError&) {
  }
  if (!entries.is_array()) throw QuarvexError("Cannot read the replacement journal " + journal.string());
  const std::filesystem::path folder = journal.parent_path();
  std::vector<std::pair<std::filesystem::path, std::filesystem::path>> pairs;
  for (const Json& entry : entries) {
    if (!entry.is_array() || entry.size() != 2 || !entry[0].is_string() || !entry[1].is_string()) {
      throw QuarvexError("Cannot read the replacement journal " + journal.string());
    }
    const std::string temporary = relative_to_folder(entry[0].get<std::string>(), folder);
    const std::string target = relative_to_folder(entry[1].get<std::string>(), folder);
    for (const std::string& name : {temporary, target}) {
      if (std::string problem = journal_entry_problem(name, subfolders); !problem.empty()) {
        throw QuarvexError(refused(journal, problem));
      }
    }
    const std::string_view subfolder = subfolder_of(target);
    if (subfolder_of(temporary) != subfolder) {
      throw QuarvexError(refused(journal, "moves " + Json(temporary).dump() + " into another folder"));
    }
    if (!subfolder.empty() && std::filesystem::is_symlink(folder / subfolder)) {
      throw QuarvexError(refused(journal, "names files in " + std::string(subfolder) + ", a symbolic link"));
    }
    pairs.emplace_back(folder / temporary, folder / target);
  }
  return pairs;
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

void write_private_file_atomically(const std::filesystem::path& path, std::string_view content) {
  StagedFile file(path, true);
  file.stream().write(content.data(), static_cast<std::streamsize>(content.size()));
  file.finish();
  file.replace_target();
}

void replace_files_together(const std::vector<FileToWrite>& files, const std::filesystem::path& journal,
                            const std::vector<std::string>& subfolders) {
  finish_interrupted_replacement(journal, subfolders);
  std::vector<std::unique_ptr<StagedFile>> ready;
  for (const FileToWrite& file : files) ready.push_back(staged(file));
  write_file_atomically(journal, journal_entries(ready, journal.parent_path(), subfolders).dump());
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

void finish_interrupted_replacement(const std::filesystem::path& journal, const std::vector<std::string>& subfolders) {
  const std::optional<std::string> text = read_whole_file(journal);
  if (!text) return;
  for (const auto& [temporary, target] : journal_pairs(journal, *text, subfolders)) {
    // Renamed before the interruption when it is gone.
    if (std::filesystem::exists(std::filesystem::symlink_status(temporary))) rename_durably(temporary, target);
  }
  remove_quietly(journal);
}

std::string journal_entry_problem(std::string_view entry, const std::vector<std::string>& subfolders) {
  const std::string quoted = Json(std::string(entry)).dump(-1, ' ', false, Json::error_handler_t::replace);
  const std::string_view subfolder = subfolder_of(entry);
  const std::string_view name = subfolder.empty() ? entry : entry.substr(subfolder.size() + 1);
  const bool known_subfolder =
      subfolder.empty() || std::find(subfolders.begin(), subfolders.end(), subfolder) != subfolders.end();
  if (!known_subfolder || !is_plain_name(name)) return "names " + quoted + ", not a file of its folder";
  return {};
}

std::vector<std::string> repair_after_crash(const std::filesystem::path& folder, std::string_view journal_suffix,
                                            const std::vector<std::string>& subfolders) {
  std::vector<std::filesystem::path> folders{folder};
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    if (entry.is_directory(error) && !entry.is_symlink(error)) folders.push_back(entry.path());
  }
  std::vector<std::string> problems;
  for (const auto& each : folders) {
    for (const auto& entry : std::filesystem::directory_iterator(each, error)) {
      if (!entry.path().filename().string().ends_with(journal_suffix)) continue;
      try {
        finish_interrupted_replacement(entry.path(), subfolders);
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
