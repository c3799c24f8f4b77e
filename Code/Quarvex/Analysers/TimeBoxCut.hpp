#pragma once
// Cuts an event log to a time box: the issues updated, and the user events and milestones changed,
// within the box's calendar dates as written (both bounds inclusive); every other key stays.
#include <cstddef>
#include <string>
#include <vector>

#include "Quarvex/Utils/Json.hpp"
#include "Quarvex/Utils/TimeStringParser.hpp"

namespace quarvex {

// Per cut list (issues, user events, milestones), each element's date as written.
using ElementDates = std::vector<std::vector<TimeStringParser::WrittenDate>>;

// Changes `data` and returns it.
Json& get_data_within_time_box(Json& data, const std::string& from_val, const std::string& to_val);

// An event log as one time box sees it. The box's elements are moved out of the log, not copied,
// and moved back when the view ends, so one read of the log serves any number of boxes; the
// elements' dates are read by the first box into `dates` and kept there for the others.
class TimeBoxView {
 public:
  TimeBoxView(Json& log, ElementDates& dates, const std::string& from_val, const std::string& to_val);
  ~TimeBoxView();
  TimeBoxView(const TimeBoxView&) = delete;
  TimeBoxView& operator=(const TimeBoxView&) = delete;

  const Json& data() const { return view_; }

 private:
  static constexpr std::size_t kCutListCount = 3;

  Json& log_;
  Json view_;
  std::vector<std::size_t> picked_[kCutListCount];
};

}  // namespace quarvex
