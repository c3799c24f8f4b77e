#include "SourceLines.hpp"

#include <cctype>

namespace gitinspector {
namespace {

struct CommentSyntax {
  std::string_view block_open;   // empty: no block comments
  std::string_view block_close;
  std::string_view line_marker;  // empty: no line comments
};

bool one_of(std::string_view ext, std::initializer_list<std::string_view> names) {
  for (auto name : names) {
    if (ext == name) return true;
  }
  return false;
}

std::optional<CommentSyntax> syntax_for(std::string_view ext) {
  if (one_of(ext, {"java", "c", "cc", "cpp", "cs", "h", "hh", "hpp", "php", "glsl", "js", "scala", "go", "rs", "rlib"}))
    return CommentSyntax{"/*", "*/", "//"};
  if (ext == "py") return CommentSyntax{"\"\"\"", "\"\"\"", "#"};
  if (ext == "sql") return CommentSyntax{"/*", "*/", "--"};
  if (ext == "rb") return CommentSyntax{"=begin", "=end", "#"};
  if (ext == "hs") return CommentSyntax{"{-", "-}", "--"};
  if (one_of(ext, {"html", "xml", "xhtml", "jspx"})) return CommentSyntax{"<!--", "-->", ""};
  if (one_of(ext, {"ml", "mli"})) return CommentSyntax{"(*", "*)", ""};
  if (ext == "tex") return CommentSyntax{"\\begin{comment}", "\\end{comment}", "%"};
  if (one_of(ext, {"ly", "ily"})) return CommentSyntax{"%{", "%}", "%"};
  if (one_of(ext, {"ada", "ads", "adb"})) return CommentSyntax{"", "", "--"};
  if (one_of(ext, {"pl", "robot", "po", "pot"})) return CommentSyntax{"", "", "#"};
  return std::nullopt;
}

std::string_view trim(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  return text;
}

bool is_word_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// `word` as a whole word in `line`, followed (after blanks) by `follow` when that is given.
bool has_keyword(std::string_view line, std::string_view word, char follow = '\0') {
  for (std::size_t at = line.find(word); at != std::string_view::npos; at = line.find(word, at + 1)) {
    std::size_t end = at + word.size();
    if (at > 0 && is_word_char(line[at - 1])) continue;
    if (end < line.size() && is_word_char(line[end])) continue;
    if (follow == '\0') return true;
    while (end < line.size() && (line[end] == ' ' || line[end] == '\t')) ++end;
    if (follow == ':' ? line.find(':', end) != std::string_view::npos : end < line.size() && line[end] == follow)
      return true;
  }
  return false;
}

int line_complexity(std::string_view ext, std::string_view line) {
  int score = 0;
  if (ext == "py") {
    std::string_view body = trim(line);
    bool indented = !line.empty() && (line.front() == ' ' || line.front() == '\t');
    if (indented) {
      for (std::string_view word : {"if", "elif", "else", "for", "while"}) {
        if (body.starts_with(word) && (body.size() == word.size() || !is_word_char(body[word.size()]))) score += 2;
      }
    }
  } else {
    if (has_keyword(line, "else")) score += 2;
    if (has_keyword(line, "for", '(')) score += 2;
    if (has_keyword(line, "if", '(')) score += 2;
    if (has_keyword(line, "case", ':')) score += 2;
    if (has_keyword(line, "default", ':')) score += 2;
    if (has_keyword(line, "while", '(')) score += 2;
    if (ext == "cs" && has_keyword(line, "foreach", '(')) score += 2;
    if (ext == "cs" && has_keyword(line, "goto", ':')) score += 2;
  }
  for (std::string_view exit_word : {"assert", "break", "continue", "return"}) {
    if (line.find(exit_word) != std::string_view::npos) score += 1;
  }
  return score;
}

}  // namespace

std::vector<bool> comment_lines(std::string_view extension, const std::vector<std::string>& lines) {
  std::vector<bool> flags(lines.size(), false);
  auto syntax = syntax_for(extension);
  if (!syntax) return flags;
  bool in_block = false;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::string_view text = trim(lines[i]);
    const auto& s = *syntax;
    if (in_block) {
      flags[i] = true;
      if (text.find(s.block_close) != std::string_view::npos) in_block = false;
    } else if (!s.block_open.empty() && text.starts_with(s.block_open)) {
      flags[i] = true;
      in_block = text.find(s.block_close, s.block_open.size()) == std::string_view::npos;
    } else if (!s.block_close.empty() && text.ends_with(s.block_close)) {
      flags[i] = true;
    } else if (!s.line_marker.empty() && text.starts_with(s.line_marker)) {
      flags[i] = true;
    }
  }
  return flags;
}

FileMeasures measure_file(std::string_view extension, const std::vector<std::string>& lines,
                          const std::vector<bool>& comments) {
  FileMeasures measures;
  bool complexity = has_complexity(extension);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i < comments.size() && comments[i]) continue;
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
