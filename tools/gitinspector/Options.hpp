#pragma once
// The command line, parsed GNU-style: options and folders in any order, bundled short flags,
// unambiguous long-option prefixes, `--` ending the options.
#include <optional>
#include <string>
#include <vector>

namespace gitinspector {

struct Options {
  std::vector<std::string> file_types{"java", "c", "cc", "cpp", "h", "hh", "hpp", "py", "glsl", "rb", "js", "sql"};
  std::optional<std::string> since;
  std::optional<std::string> until;
  bool metrics = false;
  bool responsibilities = false;
  bool list_file_types = false;
  bool timeline = false;
  bool weeks = false;
  bool help = false;
  bool version = false;
  std::vector<std::string> folders;  // empty: the current folder
};

struct ParsedArguments {
  Options options;
  std::string error;  // non-empty: the command line is refused
};

// `args` without the program name.
ParsedArguments parse_arguments(const std::vector<std::string>& args);

// Multi-line usage text for --help.
std::string usage_text();

}  // namespace gitinspector
