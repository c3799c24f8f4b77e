#pragma once
#include <string>
#include <utility>

#include "Quarvex/Utils/Record.hpp"

namespace quarvex {

// One entry of a project's member list; a lookup value, never stored.
class GlMemberModel {
 public:
  GlMemberModel(std::string username, std::string name) : username_(std::move(username)), name_(std::move(name)) {}

  const std::string& username() const { return username_; }
  // Display name.
  const std::string& name() const { return name_; }

  static constexpr auto fields() {
    return std::tuple{field("_username", &GlMemberModel::username_), field("_name", &GlMemberModel::name_)};
  }

 private:
  std::string username_;
  std::string name_;
};

}  // namespace quarvex
