#pragma once
#include <cstdint>
#include <string>
#include <utility>

namespace quarvex {

// One entry of a project's label list; a lookup value, never stored.
class GlLabelModel {
 public:
  GlLabelModel(std::int64_t id, std::string name) : id_(id), name_(std::move(name)) {}

  std::int64_t id() const { return id_; }
  const std::string& name() const { return name_; }

 private:
  std::int64_t id_;
  std::string name_;
};

}  // namespace quarvex
