#include "Quarvex/Miners/GitLabCollectors/IssueLabelEventCollector.hpp"

#include <string>

#include "Quarvex/Miners/GitLabCollectors/GitLabAnswer.hpp"

namespace quarvex {

IssueLabelEventCollector::IssueLabelEventCollector() = default;

ContentContainer<std::vector<GlLabelEvent>> IssueLabelEventCollector::collect_single_issue_labels(
    std::int64_t iid) {
  namespace answer = gitlab_answer;
  const std::string what = "the label events of issue " + std::to_string(iid) + " of project " +
                           apiService.current_project();
  std::vector<GlLabelEvent> events;
  std::vector<ActivityRow> rows;
  for (const Json& event : answer::list(apiService.get_issue_label_events(iid), what)) {
    std::string action = answer::text(event, "action", what);
    const Json& label = answer::member(event, "label", what);
    if (action != "add" || label.is_null()) continue;
    std::string name = answer::text(label, "name", what);
    std::string author = answer::text(answer::member(event, "user", what), "name", what);
    std::string time = answer::stored_time(event, "created_at", what);
    rows.push_back(ActivityRow{iid, name, time, author});
    events.emplace_back(std::move(name), answer::integer(label, "id", what), std::move(author),
                        std::move(time), std::move(action));
  }
  return {std::move(events), std::move(rows)};
}

}  // namespace quarvex
