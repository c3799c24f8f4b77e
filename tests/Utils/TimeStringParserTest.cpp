#include "Quarvex/Utils/TimeStringParser.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Quarvex/Utils/Errors.hpp"

namespace quarvex {
namespace {

using namespace TimeStringParser;

struct Conversion {
  std::string input;
  std::string expected;
};

TEST(TimeStringParser, FormatsGitLabTimestampsAsStoredUtcTimes) {
  const std::vector<Conversion> cases = {
      {"2020-03-05T10:22:33.123Z", "2020-03-05 10:22:33.123"},
      // one-digit fraction, zone with colon, date change by the conversion
      {"2020-03-05T00:30:00.5+01:00", "2020-03-04 23:30:00.500"},
      // milliseconds are cut, not rounded
      {"2020-03-05T10:22:33.123999Z", "2020-03-05 10:22:33.123"},
      {"2020-03-05T10:22:33.999999Z", "2020-03-05 10:22:33.999"},
      {"2020-03-05T11:22:33.000+0100", "2020-03-05 10:22:33.000"},
      {"2020-03-05T22:00:00.000-05:00", "2020-03-06 03:00:00.000"},
      {"2020-3-5T1:2:3.4Z", "2020-03-05 01:02:03.400"},
      {"2020-03-01T00:10:00.000+01:00", "2020-02-29 23:10:00.000"},
      {"2021-01-01T00:10:00.000+01:00", "2020-12-31 23:10:00.000"},
      {"2019-12-31T23:30:00.000-01:00", "2020-01-01 00:30:00.000"},
      // seconds of offset
      {"2020-03-05T10:00:30.000+00:00:30", "2020-03-05 10:00:00.000"},
      {"1969-12-31T23:59:59.5-00:01", "1970-01-01 00:00:59.500"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(format_time_string(c.input), c.expected) << c.input;
  }
}

TEST(TimeStringParser, StoredTimesBecomeXmlDateTimesWithTheirOffset) {
  EXPECT_EQ(xml_date_time_of_stored_time("2024-09-03 14:43:10.947"), "2024-09-03T14:43:10.947+00:00");
  EXPECT_EQ(xml_date_time_of_stored_time("0999-1-2 3:04:05.5"), "0999-01-02T03:04:05.500+00:00");
}

TEST(TimeStringParser, DateOnlyConversionsGiveTheUtcDate) {
  EXPECT_EQ(format_time_string_date_only("2020-03-05T00:30:00.000+01:00"), "2020-03-04");
  EXPECT_EQ(format_time_string_date_only("2020-03-05T10:22:33.1Z"), "2020-03-05");
  EXPECT_EQ(format_git_log_time_string_date_only("2020-03-05 00:30:00 +0100"), "2020-03-04");
  EXPECT_EQ(format_git_log_time_string_date_only("2020-03-05 23:30:00 -0200"), "2020-03-06");
  EXPECT_EQ(format_git_log_time_string_date_only("2020-03-05 11:22:33 +01:00"), "2020-03-05");
}

TEST(TimeStringParser, AbsentStaysAbsentInTheThreeConversions) {
  EXPECT_EQ(format_time_string(std::nullopt), std::nullopt);
  EXPECT_EQ(format_time_string_date_only(std::nullopt), std::nullopt);
  EXPECT_EQ(format_git_log_time_string_date_only(std::nullopt), std::nullopt);
}

struct Rejection {
  std::string text;
  std::string pattern;
};

void expect_rejected(const std::function<void()>& call, const Rejection& r) {
  try {
    call();
    ADD_FAILURE() << "accepted " << r.text;
  } catch (const TimeFormatError& e) {
    const std::string message = e.what();
    EXPECT_NE(message.find("'" + r.text + "'"), std::string::npos) << message;
    EXPECT_NE(message.find("'" + r.pattern + "'"), std::string::npos) << message;
  }
}

TEST(TimeStringParser, RejectsGitLabTimestampsThatDoNotFitTheForm) {
  const std::string pattern = "%Y-%m-%dT%H:%M:%S.%f%z";
  const std::vector<std::string> texts = {
      "2020-03-05T10:22:33Z",           // no fraction
      "2020-03-05T10:22:33.123",        // no zone
      "2020-03-05 10:22:33.123Z",       // space instead of T
      "2020-03-05T10:22:33.1234567Z",   // seven fraction digits
      "2020-03-05T10:22:33.123Z ",      // trailing text
      " 2020-03-05T10:22:33.123Z",      // leading text
      "20-03-05T10:22:33.123Z",         // two-digit year
      "2020-13-05T10:22:33.123Z",       // month 13
      "2020-00-05T10:22:33.123Z",       // month 0
      "2020-04-31T10:22:33.123Z",       // 31 April
      "2019-02-29T10:22:33.123Z",       // 29 February of a common year
      "1900-02-29T10:22:33.123Z",       // century, not a leap year
      "2020-03-05T24:00:00.000Z",       // hour 24
      "2020-03-05T10:60:00.000Z",       // minute 60
      "2020-03-05T10:22:60.000Z",       // second 60
      "2020-03-05T10:22:33.123+1:00",   // one-digit zone hour
      "2020-03-05T10:22:33.123+01",     // zone without minutes
      "2020-03-05T10:22:33.123+24:00",  // offset of a whole day
      "2020-03-05T10:22:33.123z",       // lower-case zone letter
      "",
  };
  for (const auto& text : texts) {
    expect_rejected([&] { format_time_string(text); }, {text, pattern});
  }
}

TEST(TimeStringParser, RejectsStoredAndGitTimesThatDoNotFitTheForm) {
  for (const std::string text : {"2020-03-05 10:22:33.123Z", "2020-03-05 10:22:33", "2020-03-05",
                                 "2020-03-05T10:22:33.123", "2020-02-30 10:22:33.123"}) {
    expect_rejected([&] { calculate_time_diff(text, "2020-03-05 10:22:33.123"); }, {text, "%Y-%m-%d %H:%M:%S.%f"});
    expect_rejected([&] { xml_date_time_of_stored_time(text); }, {text, "%Y-%m-%d %H:%M:%S.%f"});
  }
  for (const std::string text : {"2020-03-05 11:22:33.5 +0100", "2020-03-05 11:22:33", "2020-03-05T11:22:33 +0100"}) {
    expect_rejected([&] { format_git_log_time_string_date_only(text); }, {text, "%Y-%m-%d %H:%M:%S %z"});
  }
  expect_rejected([] { is_in_time_range("2020-03-01", "2020-03-31T00:00:00.000Z", "2020-03-05 00:00:00.000"); },
                  {"2020-03-01", "%Y-%m-%dT%H:%M:%S.%f%z"});
  expect_rejected([] { is_more_current("2020-03-05T10:00:00.000Z", "yesterday"); },
                  {"yesterday", "%Y-%m-%dT%H:%M:%S.%f%z"});
}

TEST(TimeStringParser, TimeDiffIsSecondsWithFraction) {
  EXPECT_DOUBLE_EQ(calculate_time_diff("2020-03-05 10:00:00.000", "2020-03-05 10:00:01.500"), 1.5);
  EXPECT_DOUBLE_EQ(calculate_time_diff("2020-03-05 10:00:01.500", "2020-03-05 10:00:00.000"), -1.5);
  EXPECT_DOUBLE_EQ(calculate_time_diff("2020-02-28 00:00:00.000", "2020-03-01 00:00:00.000"), 2 * 86400.0);
  EXPECT_DOUBLE_EQ(calculate_time_diff("2019-12-31 23:59:59.999", "2020-01-01 00:00:00.001"), 0.002);
}

TEST(TimeStringParser, TimeDiffIgnoresTheMachinesDaylightSavingChange) {
  // Berlin moves from UTC+1 to UTC+2 at 02:00 local time on 29 March 2020.
  const char* zone =
      std::filesystem::exists("/usr/share/zoneinfo/Europe/Berlin") ? "Europe/Berlin" : "CET-1CEST,M3.5.0,M10.5.0/3";
  ASSERT_EQ(setenv("TZ", zone, 1), 0);
  tzset();
  // The zone is really in force: reading the two times as local ones loses an hour.
  std::tm before{.tm_sec = 0, .tm_min = 0, .tm_hour = 12, .tm_mday = 28, .tm_mon = 2, .tm_year = 120, .tm_isdst = -1};
  std::tm after = before;
  after.tm_mday = 29;
  ASSERT_EQ(std::difftime(std::mktime(&after), std::mktime(&before)), 82800.0);

  EXPECT_DOUBLE_EQ(calculate_time_diff("2020-03-28 12:00:00.000", "2020-03-29 12:00:00.000"), 86400.0);
  EXPECT_DOUBLE_EQ(calculate_time_diff("2020-10-24 12:00:00.000", "2020-10-25 12:00:00.000"), 86400.0);
}

struct RangeCase {
  std::string from;
  std::string to;
  std::string check;
  bool inside;
};

TEST(TimeStringParser, TimeRangeComparesCalendarDatesAsWritten) {
  const std::string from = "2020-03-01T00:00:00.000+01:00";
  const std::string to = "2020-03-31T23:59:59.999+01:00";
  const std::vector<RangeCase> cases = {
      {from, to, "2020-03-01 00:00:00.000", true},
      {from, to, "2020-03-31 23:59:00.000", true},
      // the same instant as 00:30 on 1 March at +01:00, but a February date
      {from, to, "2020-02-29 23:30:00.000", false},
      {from, to, "2020-04-01 00:00:00.000", false},
      // bounds on one day accept every time of that date
      {"2020-03-05T23:00:00.000Z", "2020-03-05T01:00:00.000Z", "2020-03-05 00:00:00.000", true},
      {"2020-03-05T23:00:00.000Z", "2020-03-05T01:00:00.000Z", "2020-03-05 23:59:59.999", true},
      {"2020-03-05T23:00:00.000Z", "2020-03-05T01:00:00.000Z", "2020-03-06 00:00:00.000", false},
      // year and month weigh before the day
      {"2019-12-31T00:00:00.000Z", "2020-01-01T00:00:00.000Z", "2019-01-31 00:00:00.000", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(is_in_time_range(c.from, c.to, c.check), c.inside) << c.check;
  }
}

TEST(TimeStringParser, UserEventRangeTakesTheEventDateInItsOwnZone) {
  const std::string from = "2020-03-01T00:00:00.000+01:00";
  const std::string to = "2020-03-31T23:59:59.999+01:00";
  EXPECT_TRUE(is_in_time_range_user_events(from, to, "2020-03-31T23:30:00.000-05:00"));
  EXPECT_TRUE(is_in_time_range_user_events(from, to, "2020-03-01T00:30:00.000+05:00"));
  EXPECT_FALSE(is_in_time_range_user_events(from, to, "2020-02-29T23:30:00.000Z"));
  EXPECT_FALSE(is_in_time_range_user_events(from, to, "2020-04-01T00:00:00.000+14:00"));
}

TEST(TimeStringParser, MoreCurrentComparesInstantsStrictly) {
  EXPECT_FALSE(is_more_current("2020-03-05T10:00:00.000+01:00", "2020-03-05T09:30:00.000Z"));
  EXPECT_TRUE(is_more_current("2020-03-05T09:30:00.000Z", "2020-03-05T10:00:00.000+01:00"));
  EXPECT_FALSE(is_more_current("2020-03-05T10:00:00.000+01:00", "2020-03-05T09:00:00.000Z"));
  EXPECT_TRUE(is_more_current("2020-03-05T09:00:00.001Z", "2020-03-05T09:00:00.000Z"));
  EXPECT_TRUE(is_more_current("2020-03-05T09:00:00.000001Z", "2020-03-05T09:00:00.0Z"));
}

}  // namespace
}  // namespace quarvex
