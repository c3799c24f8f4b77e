#pragma once
#include <utility>
#include <vector>

#include "Quarvex/Models/AnalysisModels/ActivityRow.hpp"

namespace quarvex {

// What an issue collector hands back: the records for the JSON event log (a GlGeneralIssueInfo,
// or a list of GlNote or GlLabelEvent) and the matching rows for the CSV event log.
template <class JsonContent>
class ContentContainer {
 public:
  ContentContainer(JsonContent json_content, std::vector<ActivityRow> csv_content)
      : json_content_(std::move(json_content)), csv_content_(std::move(csv_content)) {}

  const JsonContent& json_content() const& { return json_content_; }
  JsonContent json_content() && { return std::move(json_content_); }
  const std::vector<ActivityRow>& csv_content() const& { return csv_content_; }
  std::vector<ActivityRow> csv_content() && { return std::move(csv_content_); }

 private:
  JsonContent json_content_;
  std::vector<ActivityRow> csv_content_;
};

}  // namespace quarvex
