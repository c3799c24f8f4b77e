#pragma once
// The report as text, in the established tab-indented layout: object lists as `},{`, type
// lists on one line. Every string is escaped, so the text always parses as strict JSON, and no
// one-word string is ever followed by anything but `:`, `,` or ` ]` (a quote repair run over
// the text then finds nothing to change).
#include <string>
#include <string_view>

#include "Analysis.hpp"

namespace gitinspector {

inline constexpr const char* kVersion = "0.5.0dev";

std::string write_report(const Report& report);

// A JSON string literal: quotes, backslashes and control characters escaped, invalid UTF-8
// replaced by U+FFFD.
std::string json_string(std::string_view text);

std::string gravatar_url(std::string_view email);

}  // namespace gitinspector
