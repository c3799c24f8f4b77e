#pragma once
#include <string>
#include <utility>

#include "Quarvex/Utils/Record.hpp"

namespace quarvex {

// One half of a combined assignment note: "unassigned" or "assigned to", and its note content.
class GlAssignmentTypeModel {
 public:
  explicit GlAssignmentTypeModel(std::string action = "", std::string body = "")
      : action_(std::move(action)), body_(std::move(body)) {}

  const std::string& action() const { return action_; }
  const std::string& body() const { return body_; }

  static constexpr auto fields() {
    return std::tuple{field("_action", &GlAssignmentTypeModel::action_), field("_body", &GlAssignmentTypeModel::body_)};
  }

 private:
  std::string action_;
  std::string body_;
};

}  // namespace quarvex
