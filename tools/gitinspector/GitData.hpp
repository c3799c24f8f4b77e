#pragma once
// What the report is computed from, as parsed from git's own output.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace gitinspector {

struct FileChange {
  std::string path;  // the new name for a rename
  int added = 0;
  int deleted = 0;
  bool binary = false;
};

struct Commit {
  std::string hash;
  std::int64_t committer_time = 0;
  std::string committer_date;  // YYYY-MM-DD in the committer's own zone
  std::string author_name;     // .mailmap applied
  std::string author_email;
  std::vector<FileChange> files;
};

struct BlameLine {
  std::string author_email;
  std::int64_t author_time = 0;
  bool boundary = false;  // last changed outside the examined range
  std::string text;
};

// The blame of one file of the analysed revision, lines in file order.
struct BlamedFile {
  std::string path;
  std::vector<BlameLine> lines;
};

// The format string that parse_log expects (fields separated by NUL, commit start marked by 0x01).
inline constexpr const char* kLogFormat = "--format=%x01%H%x00%ct%x00%cd%x00%aN%x00%aE";

// Output of `git log -z --numstat --date=short` with kLogFormat, newest commit first.
std::vector<Commit> parse_log(std::string_view text);

// Output of `git blame --porcelain`.
std::vector<BlameLine> parse_blame(std::string_view text);

// The regular files (no symbolic links, no submodules) of `git ls-tree -r -z` output.
std::vector<std::string> parse_tree(std::string_view text);

// The file type of a path: the text after the last '.' of its last component, "" when none
// (a leading dot does not count).
std::string extension_of(std::string_view path);

}  // namespace gitinspector
