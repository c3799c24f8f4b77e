#include "SourceLines.hpp"

#include <cctype>

namespace gitinspector {
namespace {

struct CommentSyntax {
  std::string_view block_open;  // empty: no block comments
  std::string_view block_close;
  std::string_view line_marker;       // empty: no line comments
  bool blocks_at_line_start = false;  // the block markers only count at the very start of a line
};

bool one_of(std::string_view ext, std::initializer_list<std::string_view> names) {
  for (auto name : names) {
    if (ext == name) return true;
  }
  return false;
}

std::optional<CommentSyntax> syntax_for(std::string_view ext) {
  if (one_of(ext, {"java", "c", "cc", "cpp", "cs", "h", "hh", "hpp", "php", "glsl", "js", "scala", "go"}))
    return CommentSyntax{"/*", "*/", "//"};
  if (one_of(ext, {"rs", "rlib"})) return CommentSyntax{"", "", "//"};
  if (ext == "py") return CommentSyntax{"\"\"\"", "\"\"\"", "#"};
  if (ext == "sql") return CommentSyntax{"/*", "*/", "--"};
  if (ext == "rb") return CommentSyntax{"=begin", "=end", "#"};
  if (ext == "hs") return CommentSyntax{"{-", "-}", "--"};
  if (one_of(ext, {"html", "xml", "xhtml", "jspx"})) return CommentSyntax{"<!--", "-->", ""};
  if (one_of(ext, {"ml", "mli"})) return CommentSyntax{"(*", "*)", ""};
  if (ext == "tex") return CommentSyntax{"\\begin{comment}", "\\end{comment}", "%", true};
  if (one_of(ext, {"ly", "ily"})) return CommentSyntax{"%{", "%}", "%"};
  if (one_of(ext, {"ada", "ads", "adb"})) return CommentSyntax{"", "", "--"};
  if (one_of(ext, {"pl", "robot", "po", "pot"})) return CommentSyntax{"", "", "#"};
  return std::nullopt;
}

bool is_space(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

std::string_view trim(std::string_view text) {
  while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
  return text;
}

bool contains(std::string_view line, std::string_view part) { return line.find(part) != std::string_view::npos; }

// Also letters beyond ASCII, which a Unicode `\w` takes as word characters.
bool is_word_char(char c) {
  auto byte = static_cast<unsigned char>(c);
  return std::isalnum(byte) || c == '_' || byte >= 0x80;
}

// Skips a run of at least one blank from `at`; npos when there is none.
std::size_t after_blanks(std::string_view line, std::size_t at) {
  if (at >= line.size() || !is_space(line[at])) return std::string_view::npos;
  while (at < line.size() && is_space(line[at])) ++at;
  return at;
}

// `word\s+\(.*\)` anywhere in the line.
bool word_then_parentheses(std::string_view line, std::string_view word) {
  for (std::size_t at = line.find(word); at != std::string_view::npos; at = line.find(word, at + 1)) {
    std::size_t open = after_blanks(line, at + word.size());
    if (open < line.size() && line[open] == '(' && line.find(')', open + 1) != std::string_view::npos) return true;
  }
  return false;
}

// `word\s+\w+:` anywhere in the line.
bool word_then_label(std::string_view line, std::string_view word) {
  for (std::size_t at = line.find(word); at != std::string_view::npos; at = line.find(word, at + 1)) {
    std::size_t label = after_blanks(line, at + word.size());
    if (label == std::string_view::npos) continue;
    std::size_t end = label;
    while (end < line.size() && is_word_char(line[end])) ++end;
    if (end > label && end < line.size() && line[end] == ':') return true;
  }
  return false;
}

int c_like_branches(std::string_view ext, std::string_view line) {
  int branches = 0;
  if (contains(line, "else")) ++branches;
  if (word_then_parentheses(line, "for")) ++branches;
  if (word_then_parentheses(line, "if")) ++branches;
  if (word_then_label(line, "case")) ++branches;
  if (contains(line, "default:")) ++branches;
  if (word_then_parentheses(line, "while")) ++branches;
  if (ext == "cs" && word_then_parentheses(line, "foreach")) ++branches;
  if (ext == "cs" && word_then_label(line, "goto")) ++branches;
  return branches;
}

// Python's patterns are anchored: an indented line, the keyword and a blank, a colon at the end.
int python_branches(std::string_view line, std::string_view body) {
  if (body.size() == line.size()) return 0;
  auto ends_with_colon = [&] { return !line.empty() && line.back() == ':'; };
  int branches = 0;
  if (body.starts_with("elif ") && ends_with_colon()) ++branches;
  if (body == "else:") ++branches;
  if (body.starts_with("for ") && body.find(':', 4) != std::string_view::npos) ++branches;
  if (body.starts_with("if ") && ends_with_colon()) ++branches;
  if (body.starts_with("while ") && ends_with_colon()) ++branches;
  return branches;
}

std::string_view without_indent(std::string_view line) {
  while (!line.empty() && is_space(line.front())) line.remove_prefix(1);
  return line;
}

}  // namespace

int line_complexity(std::string_view ext, std::string_view line) {
  int exits = 0;
  if (ext == "py") {
    std::string_view body = without_indent(line);
    if (body.size() < line.size() && body.starts_with("assert")) ++exits;
    for (std::string_view exit_word : {"break", "continue", "return"}) exits += contains(line, exit_word) ? 1 : 0;
    return 2 * python_branches(line, body) + exits;
  }
  for (std::string_view exit_word : {"assert", "break", "continue", "return"})
    exits += contains(line, exit_word) ? 1 : 0;
  return 2 * c_like_branches(ext, line) + exits;
}

CommentReading read_comments(std::string_view extension, const std::vector<std::string>& lines) {
  CommentReading reading{std::vector<int>(lines.size(), 0), std::vector<bool>(lines.size(), false)};
  auto syntax = syntax_for(extension);
  if (!syntax) return reading;
  const CommentSyntax& s = *syntax;
  auto holds = [&s](std::string_view line, std::string_view marker) {
    return s.blocks_at_line_start ? line.starts_with(marker) : contains(line, marker);
  };
  bool in_block = false;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::string_view line = lines[i];
    std::string_view text = trim(line);
    bool marked = (!s.block_open.empty() && text.starts_with(s.block_open)) ||
                  (!s.block_close.empty() && text.ends_with(s.block_close)) ||
                  (!s.line_marker.empty() && text.starts_with(s.line_marker));
    int count = marked ? 1 : 0;
    if (in_block) {
      if (holds(line, s.block_close)) {
        in_block = false;
      } else {
        ++count;
      }
    } else if (!s.block_open.empty() && holds(line, s.block_open) && !holds(line, s.block_close)) {
      in_block = true;
    }
    reading.counts[i] = count;
    reading.skipped[i] = marked || in_block;
  }
  return reading;
}

FileMeasures measure_file(std::string_view extension, const std::vector<std::string>& lines,
                          const std::vector<bool>& skipped) {
  FileMeasures measures;
  bool complexity = has_complexity(extension);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i < skipped.size() && skipped[i]) continue;
    ++measures.eloc;
    if (complexity) measures.complexity += line_complexity(extension, lines[i]);
  }
  return measures;
}

std::optional<int> eloc_limit(std::string_view extension) {
  if (one_of(extension, {"java", "c", "cpp", "cs", "php", "py", "rb", "js"})) return 500;
  if (one_of(extension, {"h", "hpp"})) return 300;
  if (one_of(extension, {"glsl", "sql", "xml"})) return 1000;
  return std::nullopt;
}

bool has_complexity(std::string_view extension) {
  return one_of(extension, {"java", "js", "c", "cc", "cpp", "cs", "py"});
}

std::vector<std::string> split_lines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    lines.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

}  // namespace gitinspector
