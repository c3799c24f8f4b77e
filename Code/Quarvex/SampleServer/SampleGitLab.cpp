#include "Quarvex/SampleServer/SampleGitLab.hpp"

#include "Quarvex/SampleServer/GitLabAnswers.hpp"
#include "Quarvex/SampleServer/SampleDataset.hpp"

namespace quarvex {

SampleGitLab::SampleGitLab() : server_([this](const ServedRequest& request) { return answer(request); }) {
  auto dataset = std::make_shared<const Json>(sample_dataset(server_.base_url()));
  std::lock_guard lock(mutex_);
  dataset_ = std::move(dataset);
}

ServedAnswer SampleGitLab::answer(const ServedRequest& request) const {
  std::shared_ptr<const Json> dataset;
  {
    std::lock_guard lock(mutex_);
    dataset = dataset_;
  }
  if (!dataset) return {503, {}, R"({"message":"503 Service Unavailable"})"};
  return gitlab_answer(*dataset, request);
}

}  // namespace quarvex
