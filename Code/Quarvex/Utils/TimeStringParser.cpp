#include "Quarvex/Utils/TimeStringParser.hpp"

#include <cstdint>
#include <cstdio>
#include <string_view>
#include <tuple>

#include "Quarvex/Utils/CivilCalendar.hpp"
#include "Quarvex/Utils/Errors.hpp"

namespace quarvex::TimeStringParser {
namespace {

constexpr std::string_view GITLAB_TIMESTAMP = "%Y-%m-%dT%H:%M:%S.%f%z";
constexpr std::string_view STORED_UTC_TIME = "%Y-%m-%d %H:%M:%S.%f";
constexpr std::string_view GIT_COMMIT_TIME = "%Y-%m-%d %H:%M:%S %z";

constexpr std::int64_t MICROS_PER_SECOND = 1'000'000;
constexpr std::int64_t SECONDS_PER_DAY = 86'400;

// A reading as written: the wall-clock fields plus the zone's offset (0 where the form has none).
struct Reading {
  int year = 0;
  int month = 0;
  int day = 0;
  int hour = 0;
  int minute = 0;
  int second = 0;
  int micros = 0;
  int offset_seconds = 0;
};

bool is_leap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int days_in_month(int year, int month) {
  static constexpr int DAYS[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && is_leap(year) ? 29 : DAYS[month - 1];
}

[[noreturn]] void reject(std::string_view text, std::string_view pattern, std::string_view why = {}) {
  std::string message = "time data '" + std::string(text) + "' does not match format '" + std::string(pattern) + "'";
  if (!why.empty()) message += ": " + std::string(why);
  throw TimeFormatError(message);
}

// Reads `text` by a strptime-like pattern of %Y %m %d %H %M %S %f %z and literal characters.
// The whole text must match; numbers other than the year take one or two digits.
class Scanner {
 public:
  Scanner(std::string_view text, std::string_view pattern) : text_(text), pattern_(pattern) {}

  Reading read() {
    Reading r;
    for (std::size_t i = 0; i < pattern_.size(); ++i) {
      if (pattern_[i] != '%') {
        expect(pattern_[i]);
        continue;
      }
      switch (pattern_[++i]) {
        case 'Y':
          r.year = digits(4, 4);
          break;
        case 'm':
          r.month = digits(1, 2);
          break;
        case 'd':
          r.day = digits(1, 2);
          break;
        case 'H':
          r.hour = digits(1, 2);
          break;
        case 'M':
          r.minute = digits(1, 2);
          break;
        case 'S':
          r.second = digits(1, 2);
          break;
        case 'f':
          r.micros = fraction();
          break;
        case 'z':
          r.offset_seconds = zone();
          break;
        default:
          fail();
      }
    }
    if (pos_ != text_.size()) fail();
    validate(r);
    return r;
  }

 private:
  [[noreturn]] void fail(std::string_view why = {}) const { reject(text_, pattern_, why); }

  bool at_digit() const { return pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9'; }

  void expect(char c) {
    if (pos_ >= text_.size() || text_[pos_] != c) fail();
    ++pos_;
  }

  int digits(int min_count, int max_count) { return digits_counted(min_count, max_count).first; }

  std::pair<int, int> digits_counted(int min_count, int max_count) {
    int value = 0;
    int count = 0;
    while (count < max_count && at_digit()) {
      value = value * 10 + (text_[pos_++] - '0');
      ++count;
    }
    if (count < min_count) fail();
    return {value, count};
  }

  // Leading digits of a six-digit count of microseconds: "5" is 500000.
  int fraction() {
    auto [value, count] = digits_counted(1, 6);
    for (; count < 6; ++count) value *= 10;
    return value;
  }

  // Z, or +HH:MM / +HHMM, optionally followed by seconds of offset.
  int zone() {
    if (pos_ < text_.size() && text_[pos_] == 'Z') {
      ++pos_;
      return 0;
    }
    if (pos_ >= text_.size() || (text_[pos_] != '+' && text_[pos_] != '-')) fail();
    const int sign = text_[pos_++] == '-' ? -1 : 1;
    const int hours = digits(2, 2);
    skip_colon();
    const int minutes = digits(2, 2);
    int seconds = 0;
    if (pos_ < text_.size() && (at_digit() || text_[pos_] == ':')) {
      skip_colon();
      seconds = digits(2, 2);
    }
    if (hours > 23 || minutes > 59 || seconds > 59) fail("zone offset out of range");
    return sign * (hours * 3600 + minutes * 60 + seconds);
  }

  void skip_colon() {
    if (pos_ < text_.size() && text_[pos_] == ':') ++pos_;
  }

  void validate(const Reading& r) const {
    if (r.year < 1) fail("year is out of range");
    if (r.month < 1 || r.month > 12) fail("month must be in 1..12");
    if (r.day < 1 || r.day > days_in_month(r.year, r.month)) fail("day is out of range for month");
    if (r.hour > 23) fail("hour must be in 0..23");
    if (r.minute > 59) fail("minute must be in 0..59");
    if (r.second > 59) fail("second must be in 0..59");
  }

  std::string_view text_;
  std::string_view pattern_;
  std::size_t pos_ = 0;
};

Reading read(std::string_view text, std::string_view pattern) { return Scanner(text, pattern).read(); }

// Microseconds since 1970-01-01 00:00 UTC of the instant the reading names.
std::int64_t instant_micros(const Reading& r) {
  const std::int64_t seconds = days_from_civil(r.year, r.month, r.day) * SECONDS_PER_DAY + r.hour * 3600 +
                               r.minute * 60 + r.second - r.offset_seconds;
  return seconds * MICROS_PER_SECOND + r.micros;
}

std::int64_t floor_div(std::int64_t a, std::int64_t b) { return a / b - (a % b != 0 && (a < 0) != (b < 0)); }

struct UtcTime {
  CivilDate date;
  int hour;
  int minute;
  int second;
  int micros;
};

UtcTime to_utc(const Reading& r, std::string_view text, std::string_view pattern) {
  const std::int64_t micros = instant_micros(r);
  const std::int64_t seconds = floor_div(micros, MICROS_PER_SECOND);
  const std::int64_t days = floor_div(seconds, SECONDS_PER_DAY);
  const std::int64_t second_of_day = seconds - days * SECONDS_PER_DAY;
  UtcTime utc{civil_from_days(days), static_cast<int>(second_of_day / 3600), static_cast<int>(second_of_day / 60 % 60),
              static_cast<int>(second_of_day % 60), static_cast<int>(micros - seconds * MICROS_PER_SECOND)};
  // A zone can push the first or last day of the calendar out of the four-digit years.
  if (utc.date.year < 1 || utc.date.year > 9999) reject(text, pattern, "date value out of range");
  return utc;
}

std::string write_date(const CivilDate& d) {
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", d.year, d.month, d.day);
  return buffer;
}

std::string utc_date_of(const std::string& text, std::string_view pattern) {
  return write_date(to_utc(read(text, pattern), text, pattern).date);
}

std::tuple<int, int, int> date_as_written(const Reading& r) { return {r.year, r.month, r.day}; }

}  // namespace

std::optional<std::string> format_time_string(const std::optional<std::string>& time_string) {
  if (!time_string) return std::nullopt;
  const UtcTime utc = to_utc(read(*time_string, GITLAB_TIMESTAMP), *time_string, GITLAB_TIMESTAMP);
  char buffer[32];
  // Milliseconds are cut, never rounded: 123999 microseconds stay 123.
  std::snprintf(buffer, sizeof buffer, "%s %02d:%02d:%02d.%03d", write_date(utc.date).c_str(), utc.hour, utc.minute,
                utc.second, utc.micros / 1000);
  return std::string(buffer);
}

std::string xml_date_time_of_stored_time(const std::string& stored_time) {
  const Reading r = read(stored_time, STORED_UTC_TIME);
  char buffer[48];
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02d.%03d+00:00", r.year, r.month, r.day, r.hour,
                r.minute, r.second, r.micros / 1000);
  return buffer;
}

std::optional<std::string> format_time_string_date_only(const std::optional<std::string>& time_string) {
  if (!time_string) return std::nullopt;
  return utc_date_of(*time_string, GITLAB_TIMESTAMP);
}

std::optional<std::string> format_git_log_time_string_date_only(const std::optional<std::string>& time_string) {
  if (!time_string) return std::nullopt;
  return utc_date_of(*time_string, GIT_COMMIT_TIME);
}

double calculate_time_diff(const std::string& start, const std::string& end) {
  // Both texts are UTC already; subtracting them as UTC keeps a day at 86400 s in every zone.
  const std::int64_t micros = instant_micros(read(end, STORED_UTC_TIME)) - instant_micros(read(start, STORED_UTC_TIME));
  return static_cast<double>(micros) / static_cast<double>(MICROS_PER_SECOND);
}

WrittenDate written_date_of_stored_time(const std::string& stored_time) {
  return date_as_written(read(stored_time, STORED_UTC_TIME));
}

WrittenDate written_date_of_timestamp(const std::string& timestamp) {
  return date_as_written(read(timestamp, GITLAB_TIMESTAMP));
}

bool is_in_time_range(const std::string& from_val, const std::string& to_val, const std::string& check_val) {
  const auto from = written_date_of_timestamp(from_val);
  const auto to = written_date_of_timestamp(to_val);
  const auto check = written_date_of_stored_time(check_val);
  return from <= check && check <= to;
}

bool is_in_time_range_user_events(const std::string& from_val, const std::string& to_val,
                                  const std::string& check_val) {
  const auto from = written_date_of_timestamp(from_val);
  const auto to = written_date_of_timestamp(to_val);
  const auto check = written_date_of_timestamp(check_val);
  return from <= check && check <= to;
}

bool is_more_current(const std::string& new_value, const std::string& old_value) {
  return instant_micros(read(new_value, GITLAB_TIMESTAMP)) > instant_micros(read(old_value, GITLAB_TIMESTAMP));
}

}  // namespace quarvex::TimeStringParser
