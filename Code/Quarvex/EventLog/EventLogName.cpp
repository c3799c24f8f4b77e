#include "Quarvex/EventLog/EventLogName.hpp"

#include <algorithm>

namespace quarvex {

std::string event_log_base_name(std::string_view project_name, std::string_view project_id) {
  std::string name(project_name);
  std::replace_if(
      name.begin(), name.end(), [](char c) { return c == '/' || c == '\\'; }, '_');
  return "Event_Logs_" + name + "_" + std::string(project_id);
}

std::string event_log_base_name(std::string_view project_name, std::int64_t project_id) {
  return event_log_base_name(project_name, std::to_string(project_id));
}

}  // namespace quarvex
