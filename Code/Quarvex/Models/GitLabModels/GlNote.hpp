#pragma once
#include <cstdint>
#include <string>
#include <utility>

#include "Quarvex/EventLog/EventLogKeys.hpp"
#include "Quarvex/Utils/Record.hpp"

namespace quarvex {

// One classified note of an issue. `internal`: only project members can read it (GitLab's
// internal notes, formerly confidential ones).
class GlNote {
 public:
  GlNote(std::string content, std::int64_t notes_id, std::string timestamp, std::string author, std::string activity,
         std::optional<std::string> author_username, bool internal)
      : content_(std::move(content)),
        notes_id_(notes_id),
        timestamp_(std::move(timestamp)),
        author_(std::move(author)),
        activity_(std::move(activity)),
        author_username_(std::move(author_username)),
        internal_(internal) {}

  const std::string& content() const { return content_; }
  std::int64_t notes_id() const { return notes_id_; }
  // Stored UTC time.
  const std::string& timestamp() const { return timestamp_; }
  const std::string& author() const { return author_; }
  const std::string& activity() const { return activity_; }
  const std::optional<std::string>& author_username() const { return author_username_; }
  bool internal() const { return internal_; }

  static constexpr auto fields() {
    return std::tuple{field(log_keys::note::content, &GlNote::content_),
                      field(log_keys::note::notes_id, &GlNote::notes_id_),
                      field(log_keys::note::timestamp, &GlNote::timestamp_),
                      field(log_keys::note::author, &GlNote::author_),
                      field(log_keys::note::activity, &GlNote::activity_),
                      later_field(log_keys::note::author_username, &GlNote::author_username_),
                      later_field(log_keys::note::internal, &GlNote::internal_)};
  }

 private:
  std::string content_;
  std::int64_t notes_id_;
  std::string timestamp_;
  std::string author_;
  std::string activity_;
  std::optional<std::string> author_username_;
  bool internal_;
};

}  // namespace quarvex
