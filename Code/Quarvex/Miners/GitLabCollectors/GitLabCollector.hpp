#pragma once
#include "Quarvex/ConnectionServices/ApiConnectionService.hpp"

namespace quarvex {

// Base of the collectors: they all work through the one GitLab client, on its current project.
class GitLabCollector {
 public:
  GitLabCollector() : apiService(ApiConnectionService::get_instance()) {}

 protected:
  ApiConnectionService& apiService;
};

}  // namespace quarvex
