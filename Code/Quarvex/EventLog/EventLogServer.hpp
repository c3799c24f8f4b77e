#pragma once
// The server an event log was mined from ("_gitlab_url"), and whether that is the current one.
#include <optional>
#include <string>
#include <string_view>

#include "Quarvex/Utils/Json.hpp"

namespace quarvex {

// Scheme, host and port (without the scheme's default one) in lower case, then the path without
// its trailing slashes; credentials, query and fragment are no part of a server.
std::string normalised_server(std::string_view url);
bool same_server(std::string_view a, std::string_view b);

// The log's "_gitlab_url" when it names another server than `server`; nothing when it names the
// same one or none (logs mined before the key existed count as the current server's).
std::optional<std::string> other_server_of(const Json& event_log, std::string_view server);

}  // namespace quarvex
