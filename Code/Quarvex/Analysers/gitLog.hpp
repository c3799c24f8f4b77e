#pragma once
// Running `git log` in a clone and turning what it prints into text lines.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Quarvex/Utils/Json.hpp"

namespace quarvex::git_log {

// Starts git in `repo_path` with `arguments` (after "git"), English messages, and returns its
// standard output. A missing folder or git is an error; the exit status is not examined.
std::string run(const std::string& repo_path, const std::vector<std::string>& arguments);

// `run` for a `git log` pass from HEAD, whose output is kept in the user's git log cache.
std::string run_log(const std::string& repo_path, const std::vector<std::string>& arguments);

// Arguments after "git": "log", then the time-box bounds when `times` is one, then `rest`.
std::vector<std::string> log_arguments(const Json& times, const std::vector<std::string>& rest);

// The output cut at line feeds; nothing for empty output, no empty line after a final line feed.
std::vector<std::string_view> lines(std::string_view output);

// The output cut at every NUL, as a format of %x00 placeholders prints it: the text before the
// first NUL, then each field, the last one up to the end.
std::vector<std::string_view> nul_fields(std::string_view output);

// Strip, backslash escapes, Latin-1 back to bytes, UTF-8 with U+FFFD for what is not.
std::string decode_line(std::string_view line);
// decode_line without the strip: one field of a line whose fields git printed apart.
std::string decode_field(std::string_view field);

std::vector<std::string> split_at(std::string_view text, char separator);

// The name as a basic regular expression that matches only itself.
std::string author_pattern(std::string_view name);

}  // namespace quarvex::git_log
