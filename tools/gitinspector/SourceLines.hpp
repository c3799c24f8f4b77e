#pragma once
// Per-language reading of source lines: which are comments, and the metrics figures of a file.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gitinspector {

// One flag per line: true for a comment line of the given file type (no comments for unknown types).
std::vector<bool> comment_lines(std::string_view extension, const std::vector<std::string>& lines);

struct FileMeasures {
  int eloc = 0;        // lines that are not comments, blank ones included
  int complexity = 0;  // cyclomatic complexity estimate, 0 for types without one
};

FileMeasures measure_file(std::string_view extension, const std::vector<std::string>& lines,
                          const std::vector<bool>& comments);

// The number of lines above which a file of this type is too long, if there is one.
std::optional<int> eloc_limit(std::string_view extension);

// Whether the type gets a cyclomatic complexity figure.
bool has_complexity(std::string_view extension);

inline constexpr int kComplexityLimit = 50;
inline constexpr double kComplexityDensityLimit = 0.75;

// Splits file content into lines (without their line ends).
std::vector<std::string> split_lines(std::string_view text);

}  // namespace gitinspector
