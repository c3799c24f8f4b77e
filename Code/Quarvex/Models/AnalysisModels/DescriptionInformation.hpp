#pragma once
#include <cstdint>

#include "Quarvex/Utils/Record.hpp"

namespace quarvex {

class DescriptionInformation {
 public:
  DescriptionInformation() = default;
  DescriptionInformation(std::int64_t descr_count, double avg_descr)
      : descr_count_(descr_count), avg_descr_(avg_descr) {}

  std::int64_t descr_count() const { return descr_count_; }
  double avg_descr() const { return avg_descr_; }

  static constexpr auto fields() {
    return std::tuple{field("_descr_count", &DescriptionInformation::descr_count_),
                      field("_avg_descr", &DescriptionInformation::avg_descr_)};
  }

 private:
  std::int64_t descr_count_ = 0;
  double avg_descr_ = 0;
};

}  // namespace quarvex
