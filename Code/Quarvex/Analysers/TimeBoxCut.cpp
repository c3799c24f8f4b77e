#include "Quarvex/Analysers/TimeBoxCut.hpp"

#include <optional>
#include <string_view>
#include <utility>

#include "Quarvex/EventLog/EventLogIssues.hpp"
#include "Quarvex/EventLog/EventLogKeys.hpp"

namespace quarvex {
namespace {

namespace tsp = TimeStringParser;

// The stored lists a time box cuts, and the date that places an element in a box.
struct CutList {
  std::string_view key;
  tsp::WrittenDate (*date_of)(const Json& element);
};

const CutList kCutLists[] = {
    {log_keys::project::issues,
     [](const Json& issue) {
       const EventLogIssues::Issue stored(issue);
       return tsp::written_date_of_stored_time(stored_text(stored.field(EventLogIssues::Field::update_time)));
     }},
    {log_keys::project::user_events_statistic,
     [](const Json& event) {
       return tsp::written_date_of_timestamp(stored_text(event.at(log_keys::user_event::timestamp)));
     }},
    {log_keys::project::milestone_statistics, [](const Json& milestone) {
       return tsp::written_date_of_timestamp(stored_text(milestone.at(log_keys::milestone::updated_at)));
     }}};

std::size_t index_of(const CutList& list) { return static_cast<std::size_t>(&list - kCutLists); }

const CutList* cut_list_of(const std::string& key) {
  for (const auto& list : kCutLists) {
    if (key == list.key) return &list;
  }
  return nullptr;
}

// Calendar dates as written, both bounds inclusive.
struct BoxDates {
  tsp::WrittenDate from;
  tsp::WrittenDate to;
  BoxDates(const std::string& from_val, const std::string& to_val)
      : from(tsp::written_date_of_timestamp(from_val)), to(tsp::written_date_of_timestamp(to_val)) {}
  bool holds(const tsp::WrittenDate& date) const { return from <= date && date <= to; }
};

// Everything that can fail (a missing time, a list that is none) is read here, before anything moves.
ElementDates element_dates(const Json& data) {
  ElementDates dates(std::size(kCutLists));
  for (const auto& list : kCutLists) {
    for (const auto& element : data.at(list.key).get_ref<const Json::array_t&>()) {
      dates[index_of(list)].push_back(list.date_of(element));
    }
  }
  return dates;
}

}  // namespace

Json& get_data_within_time_box(Json& data, const std::string& from_val, const std::string& to_val) {
  std::optional<BoxDates> bounds;  // read at the first element, as each check read them
  for (const auto& list : kCutLists) {
    std::erase_if(data.at(list.key).get_ref<Json::array_t&>(), [&](const Json& element) {
      if (!bounds) bounds.emplace(from_val, to_val);
      return !bounds->holds(list.date_of(element));
    });
  }
  return data;
}

TimeBoxView::TimeBoxView(Json& log, ElementDates& dates, const std::string& from_val, const std::string& to_val)
    : log_(log) {
  static_assert(std::size(kCutLists) == kCutListCount);
  if (dates.empty()) dates = element_dates(log_);
  const BoxDates bounds(from_val, to_val);
  for (const auto& list : kCutLists) {
    const auto& list_dates = dates[index_of(list)];
    for (std::size_t i = 0; i < list_dates.size(); ++i) {
      if (bounds.holds(list_dates[i])) picked_[index_of(list)].push_back(i);
    }
  }
  view_ = Json::object();
  // At its final size before the first member: growing an ordered object copies its members.
  auto& members = view_.get_ref<Json::object_t&>();
  members.reserve(log_.size());
  for (auto entry = log_.begin(); entry != log_.end(); ++entry) {
    const CutList* list = cut_list_of(entry.key());
    if (!list) {
      members.emplace(entry.key(), std::move(entry.value()));
      continue;
    }
    const auto& picked = picked_[index_of(*list)];
    Json elements = Json::array();
    elements.get_ref<Json::array_t&>().reserve(picked.size());
    for (std::size_t i : picked) elements.push_back(std::move(entry.value()[i]));
    members.emplace(entry.key(), std::move(elements));
  }
}

TimeBoxView::~TimeBoxView() {
  for (auto entry = log_.begin(); entry != log_.end(); ++entry) {
    Json& lent = view_[entry.key()];
    const CutList* list = cut_list_of(entry.key());
    if (!list) {
      entry.value() = std::move(lent);
      continue;
    }
    const auto& picked = picked_[index_of(*list)];
    for (std::size_t j = 0; j < picked.size(); ++j) entry.value()[picked[j]] = std::move(lent[j]);
  }
}

}  // namespace quarvex
