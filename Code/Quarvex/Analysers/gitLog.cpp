#include "Quarvex/Analysers/gitLog.hpp"

#include <unicode/uchar.h>

#include "Quarvex/Platform/GitCommand.hpp"
#include "Quarvex/Platform/GitLogCache.hpp"
#include "Quarvex/Platform/Platform.hpp"
#include "Quarvex/Utils/gitTimeBox.hpp"
#include "Quarvex/Utils/utf8Text.hpp"

namespace quarvex::git_log {
namespace {

bool is_ascii_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

std::string_view strip(std::string_view line) {
  while (!line.empty() && is_ascii_space(line.front())) line.remove_prefix(1);
  while (!line.empty() && is_ascii_space(line.back())) line.remove_suffix(1);
  return line;
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::optional<char32_t> character_named(const std::string& name) {
  for (UCharNameChoice choice : {U_UNICODE_CHAR_NAME, U_CHAR_NAME_ALIAS}) {
    UErrorCode status = U_ZERO_ERROR;
    UChar32 c = u_charFromName(choice, name.c_str(), &status);
    if (U_SUCCESS(status) && c >= 0) return static_cast<char32_t>(c);
  }
  return std::nullopt;
}

char32_t simple_escape(char c) {
  switch (c) {
    case 'a':
      return 0x07;
    case 'b':
      return 0x08;
    case 'f':
      return 0x0C;
    case 'n':
      return 0x0A;
    case 'r':
      return 0x0D;
    case 't':
      return 0x09;
    case 'v':
      return 0x0B;
    default:
      return static_cast<unsigned char>(c);  // \\ \' \"
  }
}

// Decodes the escape sequence at `line[i]` (a backslash) into `out`; returns the index after it.
std::size_t decode_escape(std::string_view line, std::size_t i, std::u32string& out) {
  if (i + 1 >= line.size()) return line.size();  // a final backslash is dropped
  const char letter = line[i + 1];
  switch (letter) {
    case '\\':
    case '\'':
    case '"':
    case 'a':
    case 'b':
    case 'f':
    case 'n':
    case 'r':
    case 't':
    case 'v':
      out += simple_escape(letter);
      return i + 2;
    case 'x':
    case 'u':
    case 'U': {
      const std::size_t wanted = letter == 'x' ? 2 : letter == 'u' ? 4 : 8;
      std::size_t j = i + 2;
      char32_t value = 0;
      while (j < line.size() && j - (i + 2) < wanted && hex_value(line[j]) >= 0)
        value = value * 16 + hex_value(line[j++]);
      if (j - (i + 2) == wanted && value <= 0x10FFFF) out += value;
      return j;
    }
    case 'N': {
      if (i + 2 >= line.size() || line[i + 2] != '{') return i + 2;
      const std::size_t close = line.find('}', i + 3);
      if (close == std::string_view::npos) return line.size();
      if (auto c = character_named(std::string(line.substr(i + 3, close - i - 3)))) out += *c;
      return close + 1;
    }
    default:
      break;
  }
  if (letter >= '0' && letter <= '7') {
    std::size_t j = i + 1;
    char32_t value = 0;
    while (j < line.size() && j - (i + 1) < 3 && line[j] >= '0' && line[j] <= '7')
      value = value * 8 + (line[j++] - '0');
    out += value;
    return j;
  }
  out += U'\\';  // not an escape: the backslash stays and the next character is read normally
  return i + 1;
}

// The author filter is always a basic regular expression, whatever the user's grep.patternType says.
GitRun log_run(const std::vector<std::string>& arguments) {
  return {.arguments = arguments, .settings = {{"grep.patternType", "basic"}}};
}

}  // namespace

std::string run(const std::string& repo_path, const std::vector<std::string>& arguments) {
  return GitCommand(process_runner(), repo_path).run(log_run(arguments)).out;
}

std::string run_log(const std::string& repo_path, const std::vector<std::string>& arguments) {
  const GitCommand git(process_runner(), repo_path);
  const auto cache = dates_are_fixed(arguments) ? GitLogCache::for_user(repo_path) : std::nullopt;
  return cache ? cache->run(git, log_run(arguments)).out : git.run(log_run(arguments)).out;
}

std::vector<std::string> log_arguments(const Json& times, const std::vector<std::string>& rest) {
  std::vector<std::string> arguments{"log"};
  if (auto box = time_box_of(times)) {
    auto bounds = since_until_arguments(*box);
    arguments.insert(arguments.end(), bounds.begin(), bounds.end());
  }
  arguments.insert(arguments.end(), rest.begin(), rest.end());
  return arguments;
}

std::vector<std::string_view> nul_fields(std::string_view output) {
  std::vector<std::string_view> fields;
  for (std::size_t start = 0;;) {
    const std::size_t end = output.find('\0', start);
    fields.push_back(output.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) return fields;
    start = end + 1;
  }
}

std::vector<std::string_view> lines(std::string_view output) {
  std::vector<std::string_view> result;
  while (!output.empty()) {
    const std::size_t end = output.find('\n');
    if (end == std::string_view::npos) {
      result.push_back(output);
      break;
    }
    result.push_back(output.substr(0, end));
    output.remove_prefix(end + 1);
  }
  return result;
}

std::string decode_line(std::string_view raw) { return decode_field(strip(raw)); }

std::string decode_field(std::string_view line) {
  // Most fields hold no escape: only the UTF-8 check is left to do.
  if (line.find('\\') == std::string_view::npos) return utf8::replace_invalid(line);
  std::u32string characters;
  for (std::size_t i = 0; i < line.size();) {
    if (line[i] == '\\') {
      i = decode_escape(line, i, characters);
    } else {
      characters += static_cast<char32_t>(static_cast<unsigned char>(line[i++]));
    }
  }
  std::string bytes;
  bytes.reserve(characters.size());
  for (char32_t c : characters) bytes += c > 0xFF ? '?' : static_cast<char>(c);
  return utf8::replace_invalid(bytes);
}

std::vector<std::string> split_at(std::string_view text, char separator) {
  std::vector<std::string> fields;
  for (std::size_t start = 0;;) {
    const std::size_t comma = text.find(separator, start);
    fields.emplace_back(text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
    if (comma == std::string_view::npos) return fields;
    start = comma + 1;
  }
}

std::string author_pattern(std::string_view name) {
  std::string pattern;
  for (char c : name) {
    // In a basic expression only these are special; a backslash before + ? | ( ) { } would
    // make them operators instead.
    if (c == '\\' || c == '.' || c == '[' || c == '*' || c == '^' || c == '$') pattern += '\\';
    pattern += c;
  }
  return pattern;
}

}  // namespace quarvex::git_log
