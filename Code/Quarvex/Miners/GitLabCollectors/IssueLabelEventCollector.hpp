#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Quarvex/Miners/GitLabCollectors/GitLabCollector.hpp"
#include "Quarvex/Models/GitLabModels/GlLabelEvent.hpp"
#include "Quarvex/Utils/Json.hpp"

namespace quarvex {

// GitLab keeps an event whose label was deleted since, with the label null.
inline constexpr std::string_view kDeletedLabelName = "(deleted label)";

// An issue's label events: all of them as GitLab sent them, and the additions as records.
struct IssueLabelEvents {
  Json changes;
  std::vector<GlLabelEvent> additions;
};

class IssueLabelEventCollector : public GitLabCollector {
 public:
  IssueLabelEventCollector();

  IssueLabelEvents collect_single_issue_labels(std::int64_t iid);
};

// The additions among `events` (a list as GitLab sends it), in list order; removals are left out.
// `what` names the list in errors.
std::vector<GlLabelEvent> label_additions(const Json& events, const std::string& what);

}  // namespace quarvex
