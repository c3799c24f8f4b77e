#include "Quarvex/Miners/GitLabCollectors/IssueLabelEventCollector.hpp"

#include <optional>
#include <utility>

#include "Quarvex/Miners/GitLabCollectors/GitLabAnswer.hpp"

namespace quarvex {

IssueLabelEventCollector::IssueLabelEventCollector() = default;

IssueLabelEvents IssueLabelEventCollector::collect_single_issue_labels(std::int64_t iid) {
  const std::string what =
      "the label events of issue " + std::to_string(iid) + " of project " + apiService.current_project();
  Json events = gitlab_answer::list(apiService.get_issue_label_events(iid), what);
  auto additions = label_additions(events, what);
  return {std::move(events), std::move(additions)};
}

std::vector<GlLabelEvent> label_additions(const Json& events, const std::string& what) {
  namespace answer = gitlab_answer;
  std::vector<GlLabelEvent> records;
  for (const Json& event : answer::list(events, what)) {
    std::string action = answer::text(event, "action", what);
    const Json& label = answer::member(event, "label", what);
    if (action != "add") continue;
    std::string name = label.is_null() ? std::string(kDeletedLabelName) : answer::text(label, "name", what);
    std::optional<std::int64_t> id;
    if (!label.is_null()) id = answer::integer(label, "id", what);
    std::string author = answer::actor_name(event, "user", what);
    std::string time = answer::stored_time(event, "created_at", what);
    records.emplace_back(std::move(name), id, std::move(author), std::move(time), std::move(action));
  }
  return records;
}

}  // namespace quarvex
