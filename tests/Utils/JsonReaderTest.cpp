#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "Quarvex/Utils/JsonReader.hpp"
#include "support/ErrorText.hpp"
#include "support/TempDir.hpp"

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
      R"([184467440734407341910321910.3232, 123456789012345678901234567890e-5, 2.2250738585072011e-308])",
      R"(["plain", "tab\there", "quote \" and \\", "\u00fc\u20ac", "\ud83d\ude00", "\/"])",
      "[\"f\xc3\xbcr \xe2\x82\xac\"]",  // UTF-8 as is
      R"(["\ud800"])",                  // lone surrogate
      R"(["\uDC00\uD800"])",
      R"(["\q"])",
      // Escapes as a script writes them back, every non-ASCII character escaped.
      R"(["f\u00FCr", "\u00e9t\u00e9 \u2014 ok", "\uD83D\uDE00x", "\ud834\udd1e", "a\u0000b", "\b\f\n\r\t"])",
      R"({"\u00fcber": "\u00c4rger", "\\\"": "\/\/"})",
      R"(["\ud83d\u0041"])",  // high surrogate, then no low one
      R"(["\ud83dx"])",
      R"(["\ud83d\"])",
      R"(["\ud83d\ud83d"])",
      R"(["\u12"])",
      R"(["\u12G4"])",
      R"(["\x41"])",
      R"(["ok", "\u00e9", "\udc00"])",  // refused after escapes that were fine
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
  const Json value = JsonReader::parse(R"([3, -3, 3.0, 18446744073709551615, -0, 0])");
  const Json expected = Json::parse(R"([3, -3, 3.0, 18446744073709551615, -0, 0])");
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(value[i].type(), expected[i].type()) << i;
  EXPECT_TRUE(value[0].is_number_unsigned());
  EXPECT_TRUE(value[1].is_number_integer() && !value[1].is_number_unsigned());
  EXPECT_TRUE(value[2].is_number_float());
  EXPECT_EQ(value[3].get<std::uint64_t>(), 18446744073709551615u);
}

TEST(JsonReader, RefusesNestingBeyondItsDepth) {
  EXPECT_NO_THROW(JsonReader::parse(nested(static_cast<int>(JsonReader::kMaxDepth))));
  EXPECT_EQ(error_of([] { JsonReader::parse(nested(static_cast<int>(JsonReader::kMaxDepth) + 1)); }),
            "nests deeper than 256 levels");
  EXPECT_THROW(JsonReader::parse(R"({"a": )" + nested(100000) + "}"), JsonTooDeepError);
}

// Keeps "id" and "tags" of each issue and "body" of each note; the rest is read, then dropped.
const JsonShape kIssueShape{{{"issues", {{{"id", {}}, {"notes", {{{"body", {}}}}}, {"tags", {}}}}}, {"count", {}}}};

std::string as_shaped_reads(const std::string& text, const JsonShape& shape) {
  try {
    return JsonReader::parse(text, shape).dump();
  } catch (const JsonSyntaxError& e) {
    return std::string("error: ") + e.what();
  }
}

TEST(JsonReader, KeepsOnlyTheNamedMembersButChecksTheRest) {
  const std::string text =
      R"({"count": 2, "extra": {"deep": [1]}, "issues": [{"id": 1, "title": "t", "tags": ["a", {"x": 1}],)"
      R"( "notes": [{"body": "b", "author": "n"}]}, {"notes": [], "id": 2}], "count": 3})";
  EXPECT_EQ(JsonReader::parse(text, kIssueShape).dump(),
            R"({"count":3,"issues":[{"id":1,"tags":["a",{"x":1}],"notes":[{"body":"b"}]},{"notes":[],"id":2}]})");
  // A fault in what is dropped is still a fault, with nlohmann's message; nlohmann's own reading
  // of a text, shaped the same way, is what the fast path gives.
  for (const char* broken : {R"({"extra": tru, "count": 1})", R"({"issues": [{"title": "\q"}]})",
                             R"({"issues": [{"title": [1,]}]})", R"({"count": 1, "extra": 01})",
                             R"({"issues": [{"title": "ok \u00fc \ud800"}]})", R"({"extra": {"\u12": 1}})"}) {
    EXPECT_EQ(as_shaped_reads(broken, kIssueShape), as_nlohmann_reads(broken)) << broken;
  }
  // The repeated key's last value wins even where a dropped member sits between.
  EXPECT_EQ(JsonReader::parse(R"({"count": 1, "x": 0, "count": 2})", kIssueShape).dump(), R"({"count":2})");
  EXPECT_EQ(JsonReader::parse(R"({"x": "\ud83d\ude00", "y": 18446744073709551616, "count": 1})", kIssueShape).dump(),
            R"({"count":1})");
}

// Large files give their text back while they are read; a fault found after that is still
// reported as nlohmann reports it, from the file read again.
TEST(JsonReader, LargeFilesReadTheSameAndReportFaultsTheSame) {
  test_support::TempDir dir;
  std::string text = "{\"count\": 1, \"issues\": [";
  const std::string long_title(2500, 't');
  for (int i = 0; i < 4000; ++i) {
    text += (i ? ",\n" : "") + std::string(R"({"id": )") + std::to_string(i) + R"(, "title": ")" + long_title +
            R"( \u00fc", "notes": [{"body": "a note body", "author": "x"}]})";
  }
  const std::string good = text + "]}";
  ASSERT_GT(good.size(), 8u << 20);
  std::ofstream(dir / "good.json") << good;
  Json expected = Json::parse(good);
  for (auto& issue : expected["issues"]) {
    issue.erase("title");
    issue["notes"][0].erase("author");
  }
  EXPECT_EQ(JsonReader::read_file(dir / "good.json", kIssueShape)->dump(), expected.dump());

  const std::string bad = text + ", {\"id\": tru}]}";
  std::ofstream(dir / "bad.json") << bad;
  EXPECT_EQ(error_of([&] { JsonReader::read_file(dir / "bad.json", kIssueShape); }),
            as_nlohmann_reads(bad).substr(std::string("error: ").size()));
  EXPECT_EQ(JsonReader::read_file(dir / "missing.json"), std::nullopt);
}

}  // namespace
}  // namespace quarvex
