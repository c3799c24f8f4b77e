#pragma once
#include <cstdint>

#include "Quarvex/Utils/Record.hpp"

namespace quarvex {

class NotesInformation {
 public:
  NotesInformation() = default;
  NotesInformation(std::int64_t total_comments, std::int64_t issues_with_comments)
      : total_comments_(total_comments), issues_with_comments_(issues_with_comments) {}

  std::int64_t total_comments() const { return total_comments_; }
  std::int64_t issues_with_comments() const { return issues_with_comments_; }

  static constexpr auto fields() {
    return std::tuple{field("_total_comments", &NotesInformation::total_comments_),
                      field("_issues_with_comments", &NotesInformation::issues_with_comments_)};
  }

 private:
  std::int64_t total_comments_ = 0;
  std::int64_t issues_with_comments_ = 0;
};

}  // namespace quarvex
