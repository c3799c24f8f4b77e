#pragma once
// The report's figures, computed from parsed git data without any I/O.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "GitData.hpp"

namespace gitinspector {

// The file types whose lines count: a list of extensions, "*" for none, "**" for all.
class FileTypeFilter {
 public:
  explicit FileTypeFilter(const std::vector<std::string>& types);
  // `extension` as extension_of gives it ("" = none).
  bool counts(const std::string& extension) const;

 private:
  std::set<std::string> types_;
  bool all_ = false;
};

// "*" for a file without an extension.
std::string found_name(const std::string& extension);

struct SelectedCommit {
  const Commit* commit = nullptr;
  int insertions = 0;
  int deletions = 0;
};

// The examined commits (all in-range non-merge commits from HEAD), read once.
struct History {
  std::vector<SelectedCommit> selected;  // commits with counted lines, newest first
  std::set<std::string> found;           // extensions with text changes, "*" for none
  std::map<std::string, std::string> name_of_email;
  std::map<std::string, std::string> email_of_name;
  const Commit* newest_selected = nullptr;
  const Commit* oldest_selected = nullptr;
};

History examine_history(const std::vector<Commit>& commits, const FileTypeFilter& filter);

struct Person {
  std::string name;
  std::string email;
};

struct ChangesRow {
  Person who;
  int commits = 0;
  int insertions = 0;
  int deletions = 0;
  double percentage = 0;
};

struct BlameRow {
  Person who;
  int rows = 0;
  double stability = 0;
  double age = 0;
  double percentage_in_comments = 0;
};

struct TimelineEntry {
  Person who;
  std::string work;
};

struct TimelinePeriod {
  std::string name;
  std::vector<TimelineEntry> authors;
  int modified_rows = 0;
};

struct Violation {
  std::string type;
  std::string file_name;
  double value = 0;
  bool fractional = false;  // written with three decimals
};

struct ResponsibleFile {
  std::string path;
  int rows = 0;
};

struct Responsibility {
  Person who;
  std::vector<ResponsibleFile> files;
};

struct Extensions {
  std::vector<std::string> used;
  std::vector<std::string> unused;
};

struct Report {
  std::string repository;
  std::string report_date;
  bool exception = false;  // no selected commit: nothing below is written
  std::vector<ChangesRow> changes;
  std::vector<BlameRow> blame;
  std::optional<bool> timeline_in_weeks;  // set when the timeline is asked for
  std::vector<TimelinePeriod> timeline;
  std::optional<std::vector<Violation>> metrics;
  std::optional<std::vector<Responsibility>> responsibilities;
  std::optional<Extensions> extensions;
};

std::vector<ChangesRow> compute_changes(const History& history);

// The paths of the analysed revision whose lines are blamed.
std::vector<std::string> files_to_blame(const std::vector<std::string>& tree_paths, const FileTypeFilter& filter,
                                        const History& history);

// A calendar day as days since 1970-01-01, from "YYYY-MM-DD" (0 when malformed).
std::int64_t day_number(const std::string& date);

// The local calendar date "YYYY-MM-DD" of a time stamp.
using LocalDate = std::function<std::string(std::int64_t)>;

struct BlameFigures {
  std::vector<BlameRow> rows;
  std::vector<Responsibility> responsibilities;
};

BlameFigures compute_blame(const std::vector<BlamedFile>& files, const History& history,
                           const std::vector<ChangesRow>& changes, bool weeks, const LocalDate& local_date);

std::vector<TimelinePeriod> compute_timeline(const History& history, bool weeks);

// "2020W02" (ISO week) or "2020-01".
std::string period_name(const std::string& date, bool weeks);

struct FileText {
  std::string path;
  std::vector<std::string> lines;
};

// Paths of the revision that the metrics look at (types with a length limit or a complexity figure).
std::vector<std::string> files_to_measure(const std::vector<std::string>& tree_paths, const FileTypeFilter& filter);

std::vector<Violation> compute_metrics(const std::vector<FileText>& files);

Extensions compute_extensions(const History& history, const FileTypeFilter& filter);

}  // namespace gitinspector
