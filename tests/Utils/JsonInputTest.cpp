#include "Quarvex/Utils/JsonInput.hpp"

#include <gtest/gtest.h>

#include <string>

#include "Quarvex/Utils/utf8Text.hpp"

namespace quarvex {
namespace {

std::string nested(std::size_t levels, const std::string& open = "[", const std::string& close = "]") {
  std::string text;
  for (std::size_t i = 0; i < levels; ++i) text += open;
  for (std::size_t i = 0; i < levels; ++i) text += close;
  return text;
}

std::string failure_of(const std::string& text, JsonErrorDetail detail = JsonErrorDetail::Where) {
  try {
    parse_json_input(text, "the input", detail);
  } catch (const JsonInputError& e) {
    return e.what();
  }
  return "(parsed)";
}

TEST(JsonInput, NestingUpToTheBoundIsReadAndUsableBeyondItIsRefused) {
  // At the bound the value can still be copied and written: those recurse per level.
  Json deepest = parse_json_input(nested(kMaxJsonDepth), "the input");
  Json copy = deepest;
  EXPECT_EQ(copy.dump(), nested(kMaxJsonDepth));
  const std::string objects = nested(kMaxJsonDepth - 1, "{\"a\":", "}").insert(5 * (kMaxJsonDepth - 1), "{}");
  EXPECT_EQ(parse_json_input(objects, "the input").dump(), objects);

  for (const std::string& text :
       {nested(kMaxJsonDepth + 1), nested(100000),
        nested(kMaxJsonDepth, "{\"a\":", "}").insert(5 * kMaxJsonDepth, "{}"),
        nested(100000, "[{\"k\":", "}]").insert(6 * 100000, "1"), std::string(1000000, '[')}) {
    EXPECT_EQ(failure_of(text), "the input nests deeper than 256 levels") << text.substr(0, 20);
    EXPECT_EQ(failure_of(text, JsonErrorDetail::None), "the input nests deeper than 256 levels");
  }
  // Brackets inside strings are text, not levels.
  EXPECT_EQ(parse_json_input("[\"" + std::string(100000, '[') + "\"]", "x")[0].get_ref<const std::string&>().size(),
            100000u);
}

TEST(JsonInput, BrokenTextIsNamedWithoutQuotingIt) {
  struct Case {
    std::string text;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"[1, 2",
       "the input is not JSON (parse error at line 1, column 6: syntax error while parsing array - "
       "unexpected end of input; expected ']')"},
      {"{\"token\": \"s3cret\nrest\"}",
       "the input is not JSON (parse error at line 2, column 0: syntax error while "
       "parsing value - invalid string: control character U+000A (LF) must be "
       "escaped to \\u000A or \\n)"},
      {"[s3cret]",
       "the input is not JSON (parse error at line 1, column 2: syntax error while parsing value - "
       "invalid literal)"},
      {"\n[1e999]", "the input is not JSON (a number out of range at line 2, column 6)"},
      {"",
       "the input is not JSON (parse error at line 1, column 1: syntax error while parsing value - unexpected "
       "end of input; expected '[', '{', or a literal)"},
  };
  for (const auto& c : cases) {
    std::string message = failure_of(c.text);
    EXPECT_EQ(message, c.message);
    EXPECT_EQ(message.find("s3cret"), std::string::npos) << message;
    EXPECT_EQ(failure_of(c.text, JsonErrorDetail::None), "the input is not JSON");
  }
}

TEST(JsonInput, CutQuotesTheStartOfALongTextWholeCharactersOnly) {
  EXPECT_EQ(utf8::cut("short"), "short");
  EXPECT_EQ(utf8::cut(std::string(300, 'x')), std::string(200, 'x') + "\u2026");
  // A two-byte character across the cut is dropped whole, never split.
  EXPECT_EQ(utf8::cut("abc\u00e9", 4), "abc\u2026");
  EXPECT_EQ(utf8::cut("ab\u00e9d", 4), "ab\u00e9\u2026");
}

}  // namespace
}  // namespace quarvex
