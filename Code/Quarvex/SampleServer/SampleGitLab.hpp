#pragma once
// The sample GitLab of demo mode: the sample dataset served on a free port of 127.0.0.1.
#include <memory>
#include <mutex>
#include <string>

#include "Quarvex/Platform/LocalHttpServer.hpp"
#include "Quarvex/Utils/Json.hpp"

namespace quarvex {

class SampleGitLab {
 public:
  // Binds the port, then builds the dataset whose web addresses name it.
  SampleGitLab();
  std::string base_url() const { return server_.base_url(); }

 private:
  ServedAnswer answer(const ServedRequest& request) const;

  mutable std::mutex mutex_;
  std::shared_ptr<const Json> dataset_;  // null until built: requests get 503 meanwhile
  LocalHttpServer server_;
};

}  // namespace quarvex
