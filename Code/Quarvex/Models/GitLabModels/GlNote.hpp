#pragma once
#include <cstdint>
#include <string>
#include <utility>

#include "Quarvex/Utils/Record.hpp"

namespace quarvex {

// One classified note of an issue.
class GlNote {
 public:
  GlNote(std::string content, std::int64_t notes_id, std::string timestamp, std::string author,
         std::string activity)
      : content_(std::move(content)),
        notes_id_(notes_id),
        timestamp_(std::move(timestamp)),
        author_(std::move(author)),
        activity_(std::move(activity)) {}

  const std::string& content() const { return content_; }
  std::int64_t notes_id() const { return notes_id_; }
  // Stored UTC time.
  const std::string& timestamp() const { return timestamp_; }
  const std::string& author() const { return author_; }
  const std::string& activity() const { return activity_; }

  static constexpr auto fields() {
    return std::tuple{field("_content", &GlNote::content_), field("_notes_id", &GlNote::notes_id_),
                      field("_timestamp", &GlNote::timestamp_), field("_author", &GlNote::author_),
                      field("_activity", &GlNote::activity_)};
  }

 private:
  std::string content_;
  std::int64_t notes_id_;
  std::string timestamp_;
  std::string author_;
  std::string activity_;
};

}  // namespace quarvex
