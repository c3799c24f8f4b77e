#pragma once
#include <cstdint>
#include <vector>

#include "Quarvex/Miners/GitLabCollectors/GitLabCollector.hpp"
#include "Quarvex/Models/GitLabModels/GlLabelModel.hpp"
#include "Quarvex/Utils/Json.hpp"

namespace quarvex {

// For each id in the order given, every label of `labels` with that id, in list order: an id
// given twice yields its label twice, an unknown id nothing.
std::vector<GlLabelModel> find_label_name(const std::vector<GlLabelModel>& labels,
                                          const std::vector<std::int64_t>& label_ids);

// A snapshot of the current project's labels, taken at construction, to turn ids into names.
class LabelsCollector : public GitLabCollector {
 public:
  LabelsCollector();                             // loads the labels of the client's current project
  explicit LabelsCollector(const Json& labels);  // a snapshot of a label list already at hand

  std::vector<GlLabelModel> find_label_name(const std::vector<std::int64_t>& label_ids) const;
  void collect_all_project_labels();
  void create_label_collection(const Json& p_labels);

  const std::vector<GlLabelModel>& project_labels_collection() const { return project_labels_collection_; }

 private:
  std::vector<GlLabelModel> project_labels_collection_;
};

}  // namespace quarvex
