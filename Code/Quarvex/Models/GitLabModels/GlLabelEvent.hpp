#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "Quarvex/EventLog/EventLogKeys.hpp"
#include "Quarvex/Utils/Record.hpp"

namespace quarvex {

// One label addition to an issue. A label deleted since has no id.
class GlLabelEvent {
 public:
  GlLabelEvent(std::string label_name, std::optional<std::int64_t> label_id, std::string author, std::string timestamp,
               std::string action)
      : label_name_(std::move(label_name)),
        label_id_(label_id),
        author_(std::move(author)),
        timestamp_(std::move(timestamp)),
        action_(std::move(action)) {}

  const std::string& label_name() const { return label_name_; }
  std::optional<std::int64_t> label_id() const { return label_id_; }
  const std::string& author() const { return author_; }
  // Stored UTC time.
  const std::string& timestamp() const { return timestamp_; }
  const std::string& action() const { return action_; }

  static constexpr auto fields() {
    return std::tuple{field(log_keys::label_event::label_name, &GlLabelEvent::label_name_),
                      field(log_keys::label_event::label_id, &GlLabelEvent::label_id_),
                      field(log_keys::label_event::author, &GlLabelEvent::author_),
                      field(log_keys::label_event::timestamp, &GlLabelEvent::timestamp_),
                      field(log_keys::label_event::action, &GlLabelEvent::action_)};
  }

 private:
  std::string label_name_;
  std::optional<std::int64_t> label_id_;
  std::string author_;
  std::string timestamp_;
  std::string action_;
};

}  // namespace quarvex
