#include <gtest/gtest.h>

#include "Quarvex/Utils/Errors.hpp"
#include "Quarvex/Utils/UnicodeRegex.hpp"

namespace quarvex {

TEST(UnicodeRegex, WordCharactersCoverEveryScript) {
  UnicodeRegex mention("@(\\w+)");
  auto matches = mention.find_all("hi @Jürgen and @正男, mail bob@ex-ample.org @_x1");
  std::vector<std::string> names;
  for (const auto& m : matches) names.push_back(*m.groups[1]);
  EXPECT_EQ(names, (std::vector<std::string>{"Jürgen", "正男", "ex", "_x1"}));
  EXPECT_EQ(matches[0].begin, 3u);
  EXPECT_EQ(matches[0].text(), "@Jürgen");
}

TEST(UnicodeRegex, SubstituteCallsBackPerMatchAndKeepsTheRest) {
  UnicodeRegex word("(\\w)(\\d)?");
  EXPECT_EQ(word.substitute("ä1-b", [](const UnicodeRegex::Match& m) {
              return "[" + *m.groups[1] + (m.groups[2] ? "#" : "") + "]";
            }),
            "[ä#]-[b]");
  // Empty matches step over whole characters, never inside one.
  UnicodeRegex empty("x*");
  EXPECT_EQ(empty.substitute("äx", [](const UnicodeRegex::Match& m) { return "<" + m.text() + ">"; }), "<>ä<x><>");
}

TEST(UnicodeRegex, BadPatternAndBadUtf8AreErrors) {
  EXPECT_THROW(UnicodeRegex("(unclosed"), QuarvexError);
  UnicodeRegex any("\\w");
  EXPECT_THROW(any.find_all("\xff\xfe"), QuarvexError);
}

}  // namespace quarvex
