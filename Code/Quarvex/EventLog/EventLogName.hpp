#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace quarvex {

inline constexpr std::string_view kEventLogPrefix = "Event_Logs_";

// The longest base name: a log's files add at most 45 bytes to it (the journal's temporary
// "..BASE.replacing.tmp-PID-N", longer than "BASE.jsonocel"'s), and a file name holds 255.
inline constexpr std::size_t kMaxEventLogBaseBytes = 190;

// Base name of a project's event-log files, without extension, shared by writer and reader:
// "Event_Logs_" + name + "_" + id. Slashes and backslashes of the name become '_' so that a
// project name can never lead outside the event-log folder; control characters are dropped, so
// none can cut the path. A name too long for the bound is cut at a character's boundary and
// ends in "~" and a short hash of the whole name, so that two long names stay apart.
std::string event_log_base_name(std::string_view project_name, std::string_view project_id);
std::string event_log_base_name(std::string_view project_name, std::int64_t project_id);

}  // namespace quarvex
