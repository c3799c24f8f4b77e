#pragma once
// Every JSON text from outside the process is read here: server answers, script lines, bridge
// bodies, the token file, event logs and reports read back. Nesting is bounded, because copying
// and writing a value recurse once per level and a hostile text would overflow the stack.
#include <cstddef>
#include <string>
#include <string_view>

#include "Quarvex/Utils/Errors.hpp"
#include "Quarvex/Utils/Json.hpp"

namespace quarvex {

// Far beyond any real answer or file of ours (they nest fewer than ten levels).
inline constexpr std::size_t kMaxJsonDepth = 256;

// What() names the input: "INPUT is not JSON (WHERE AND WHY)" or "INPUT nests deeper than 256 levels".
class JsonInputError : public QuarvexError {
 public:
  JsonInputError(const std::string& input, std::string problem, bool too_deep);
  // "parse error at line 1, column 3: ..." or "nests deeper than 256 levels"; never quotes the text.
  const std::string& problem() const { return problem_; }
  bool too_deep() const { return too_deep_; }

 private:
  std::string problem_;
  bool too_deep_;
};

enum class JsonErrorDetail {
  Where,  // the message says where and why the text breaks
  None,   // only that it is not JSON (the caller adds what matters, such as a status)
};

// The bound alone, for readers that keep nlohmann's own errors: its parse_error and out_of_range
// pass through; a text nested deeper than the bound throws JsonDepthError.
class JsonDepthError : public QuarvexError {
 public:
  JsonDepthError();
};
Json parse_json_bounded(std::string_view text);

// Parses `text`; throws JsonInputError naming `input` ("the answer of URL", "line 3", ...).
Json parse_json_input(std::string_view text, const std::string& input, JsonErrorDetail detail = JsonErrorDetail::Where);

}  // namespace quarvex
