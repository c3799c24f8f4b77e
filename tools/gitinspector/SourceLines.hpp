#pragma once
// Per-language reading of source lines: which are comments, and the metrics figures of a file.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gitinspector {

// Upstream's line-by-line comment rules over one file (nothing is a comment for unknown types).
struct CommentReading {
  std::vector<int> counts;    // comment rows each line adds to its author: 0, 1 or 2
  std::vector<bool> skipped;  // lines the metrics leave out as comments
};

CommentReading read_comments(std::string_view extension, const std::vector<std::string>& lines);

struct FileMeasures {
  int eloc = 0;        // lines that are not comments, blank ones included
  int complexity = 0;  // cyclomatic complexity estimate, 0 for types without one
};

FileMeasures measure_file(std::string_view extension, const std::vector<std::string>& lines,
                          const std::vector<bool>& skipped);

// The cyclomatic complexity one code line adds.
int line_complexity(std::string_view extension, std::string_view line);

// The number of lines above which a file of this type is too long, if there is one.
std::optional<int> eloc_limit(std::string_view extension);

// Whether the type gets a cyclomatic complexity figure.
bool has_complexity(std::string_view extension);

inline constexpr int kComplexityLimit = 50;
inline constexpr double kComplexityDensityLimit = 0.75;

// Splits file content into lines (without their line ends).
std::vector<std::string> split_lines(std::string_view text);

}  // namespace gitinspector
