#pragma once
#include <string>
#include <utility>
#include <vector>

#include "Quarvex/Models/AnalysisModels/NameValueEntry.hpp"

namespace quarvex {

// One user's row of a per-user chart: one name-value entry per action, in a fixed order.
class SeriesEntry {
 public:
  SeriesEntry() = default;
  SeriesEntry(std::string name, std::vector<NameValueEntry> series)
      : name_(std::move(name)), series_(std::move(series)) {}

  const std::string& name() const { return name_; }
  const std::vector<NameValueEntry>& series() const { return series_; }
  std::vector<NameValueEntry>& series() { return series_; }

  static constexpr auto fields() {
    return std::tuple{field("name", &SeriesEntry::name_), field("series", &SeriesEntry::series_)};
  }

 private:
  std::string name_;
  std::vector<NameValueEntry> series_;
};

}  // namespace quarvex
