#pragma once
#include <cstdint>
#include <filesystem>
#include <string>

#include "Quarvex/Utils/Json.hpp"

namespace quarvex {

// The JSON event logs in one folder, newest first, so that a user can analyse again what was
// mined before: [{"file", "project", "projectId", "minedAt", "bytes", "server"}]. The project and
// its id come from the file name (see event_log_base_name); minedAt is the file's last write, in
// UTC; server is the log's "_gitlab_url", left out when the log names none.
// A missing folder lists nothing; files that are not event logs are left out.
Json event_log_catalogue(const std::filesystem::path& json_folder);

// "2026-12-24T20:41:07Z"
std::string utc_text(std::int64_t seconds_since_epoch);

}  // namespace quarvex
