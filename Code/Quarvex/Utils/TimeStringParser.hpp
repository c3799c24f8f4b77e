#pragma once
// Every time travels as text; this is the one place where those texts are parsed, converted and
// compared. Forms: GitLab timestamp ("2020-03-05T11:22:33.123+01:00"), stored UTC time
// ("2020-03-05 10:22:33.123"), date string ("2020-03-05"), git commit time
// ("2020-03-05 11:22:33 +0100"). A text that does not fit its form throws TimeFormatError
// naming the text and the pattern.
#include <optional>
#include <string>
#include <tuple>

namespace quarvex::TimeStringParser {

// GitLab timestamp -> stored UTC time (milliseconds truncated); absent stays absent.
std::optional<std::string> format_time_string(const std::optional<std::string>& time_string);
// Stored UTC time -> XML Schema dateTime with its offset ("2020-03-05T10:22:33.123+00:00"), the
// form of XES logs.
std::string xml_date_time_of_stored_time(const std::string& stored_time);
// GitLab timestamp -> UTC date string; absent stays absent.
std::optional<std::string> format_time_string_date_only(const std::optional<std::string>& time_string);
// git commit time -> UTC date string; absent stays absent.
std::optional<std::string> format_git_log_time_string_date_only(const std::optional<std::string>& time_string);
// Seconds from `start` to `end` (two stored UTC times), fractional, negative when end is earlier.
// A plain UTC difference: it never depends on the machine's time zone.
double calculate_time_diff(const std::string& start, const std::string& end);
// The calendar date as written (year, month, day), without any zone conversion: what the range
// checks below compare.
using WrittenDate = std::tuple<int, int, int>;
WrittenDate written_date_of_stored_time(const std::string& stored_time);
WrittenDate written_date_of_timestamp(const std::string& timestamp);
// Calendar dates as written: from-date <= date of the stored UTC time `check_val` <= to-date.
bool is_in_time_range(const std::string& from_val, const std::string& to_val, const std::string& check_val);
// As is_in_time_range, with `check_val` a GitLab timestamp, its date as written.
bool is_in_time_range_user_events(const std::string& from_val, const std::string& to_val, const std::string& check_val);
// True only when the instant of `new_value` is strictly later than that of `old_value`.
bool is_more_current(const std::string& new_value, const std::string& old_value);

}  // namespace quarvex::TimeStringParser
