#include "Quarvex/Miners/GitLabCollectors/LabelsCollector.hpp"

#include "Quarvex/Miners/GitLabCollectors/GitLabAnswer.hpp"

namespace quarvex {

std::vector<GlLabelModel> find_label_name(const std::vector<GlLabelModel>& labels,
                                          const std::vector<std::int64_t>& label_ids) {
  std::vector<GlLabelModel> found;
  for (std::int64_t id : label_ids) {
    for (const GlLabelModel& label : labels) {
      if (label.id() == id) found.push_back(label);
    }
  }
  return found;
}

LabelsCollector::LabelsCollector() { collect_all_project_labels(); }

LabelsCollector::LabelsCollector(const Json& labels) { create_label_collection(labels); }

std::vector<GlLabelModel> LabelsCollector::find_label_name(const std::vector<std::int64_t>& label_ids) const {
  return quarvex::find_label_name(project_labels_collection_, label_ids);
}

void LabelsCollector::collect_all_project_labels() { create_label_collection(apiService.get_project_labels()); }

void LabelsCollector::create_label_collection(const Json& p_labels) {
  const std::string what = "the labels of project " + apiService.current_project();
  for (const Json& label : gitlab_answer::list(p_labels, what)) {
    project_labels_collection_.emplace_back(gitlab_answer::integer(label, "id", what),
                                            gitlab_answer::text(label, "name", what));
  }
}

}  // namespace quarvex
