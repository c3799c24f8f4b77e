#pragma once
#include <string>
#include <utility>

#include "Quarvex/Utils/Record.hpp"

namespace quarvex {

// One labelled value of a chart. The value is a count, a mean or median (int or float as computed)
// or a duration text, so it stays a JSON value.
class NameValueEntry {
 public:
  NameValueEntry() = default;
  NameValueEntry(std::string name, Json value) : name_(std::move(name)), value_(std::move(value)) {}

  const std::string& name() const { return name_; }
  const Json& value() const { return value_; }
  Json& value() { return value_; }

  static constexpr auto fields() {
    return std::tuple{field("name", &NameValueEntry::name_), field("value", &NameValueEntry::value_)};
  }

 private:
  std::string name_;
  Json value_ = 0;
};

}  // namespace quarvex
