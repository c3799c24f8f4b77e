#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace quarvex {

// Base name of a project's event-log files, without extension, shared by writer and reader:
// "Event_Logs_" + name + "_" + id. Slashes and backslashes of the name become '_' so that a
// project name can never lead outside the event-log folder.
std::string event_log_base_name(std::string_view project_name, std::string_view project_id);
std::string event_log_base_name(std::string_view project_name, std::int64_t project_id);

}  // namespace quarvex
