#include <gtest/gtest.h>

#include <string>

#include "Quarvex/Utils/JsonReader.hpp"
#include "support/ErrorText.hpp"

namespace quarvex {
namespace {

using test_support::error_of;

// nlohmann's own reading of `text`: its value's text and kinds, or its error message.
std::string as_nlohmann_reads(const std::string& text) {
  try {
    return Json::parse(text).dump();
  } catch (const Json::exception& e) {
    return std::string("error: ") + e.what();
  }
}

std::string as_reader_reads(const std::string& text) {
  try {
    return JsonReader::parse(text).dump();
  } catch (const JsonSyntaxError& e) {
    return std::string("error: ") + e.what();
  } catch (const Json::exception& e) {  // nlohmann's own failures beyond syntax pass through
    return std::string("error: ") + e.what();
  }
}

std::string nested(int levels) { return std::string(levels, '[') + std::string(levels, ']'); }

TEST(JsonReader, ReadsEveryTextAsNlohmannDoes) {
  const std::string cases[] = {
      R"({"b": 1, "a": [true, false, null], "c": {"d": "e"}})",  // member order kept
      R"({"a": 1, "b": 2, "a": 3})",                             // last value of a repeated key, first place
      R"([0, -0, 7, -7, 9223372036854775807, 9223372036854775808, 18446744073709551615])",
      R"([18446744073709551616, -9223372036854775808, -9223372036854775809])",  // beyond 64 bits
      R"([1.0, 1e2, 0.1, -2.5E-3, 1.7976931348623157e308, 5e-324, 1e400])",
      R"(["plain", "tab\there", "quote \" and \\", "\u00fc\u20ac", "\ud83d\ude00", "\/"])",
      "[\"f\xc3\xbcr \xe2\x82\xac\"]",  // UTF-8 as is
      R"(["\ud800"])",                  // lone surrogate
      R"(["\uDC00\uD800"])",
      R"(["\q"])",
      "[\"\x01\"]",                     // control character unescaped
      "[\"\xff\"]",                     // not UTF-8
      "\xef\xbb\xbf{\"bom\": 1}",       // byte-order mark
      R"({"a": 1} x)",
      R"({"a": 1} {"b": 2})",
      "{\"a\": 1}\n  \t",
      R"([1, 2,])",
      R"({"a" 1})",
      R"([1 2])",
      R"([01])",
      R"([tru])",
      R"([nul])",
      R"({"a": [1, {"b": })",
      "",
      "   ",
      "\"just text\"",
      "42",
      "[]",
      "{}",
      R"({"": {"": []}})",
      R"({"k\"ey": 1, "\u006bey": 2, "key": 3})",  // escaped keys are the same keys
      nested(200),
  };
  for (const std::string& text : cases) EXPECT_EQ(as_reader_reads(text), as_nlohmann_reads(text)) << text;
}

TEST(JsonReader, KeepsIntegerKindsApart) {
  const Json value = JsonReader::parse(R"([3, -3, 3.0, 18446744073709551615])");
  EXPECT_TRUE(value[0].is_number_unsigned());
  EXPECT_TRUE(value[1].is_number_integer() && !value[1].is_number_unsigned());
  EXPECT_TRUE(value[2].is_number_float());
  EXPECT_EQ(value[3].get<std::uint64_t>(), 18446744073709551615u);
}

TEST(JsonReader, RefusesNestingBeyondItsDepth) {
  EXPECT_NO_THROW(JsonReader::parse(nested(static_cast<int>(JsonReader::kMaxDepth))));
  EXPECT_EQ(error_of([] { JsonReader::parse(nested(static_cast<int>(JsonReader::kMaxDepth) + 1)); }),
            "nested deeper than 256 levels");
  EXPECT_THROW(JsonReader::parse(R"({"a": )" + nested(100000) + "}"), JsonTooDeepError);
}

}  // namespace
}  // namespace quarvex
