#pragma once
// What a user reads when a request to GitLab does not succeed: the request by its path on the
// server (never the token), the status, and what to do about it.
#include <string>

#include "Quarvex/Platform/HttpClient.hpp"
#include "Quarvex/Utils/Errors.hpp"

namespace quarvex::answer_status {

// "GET api/v4/projects/42/issues/4/notes?per_page=100": the request without the server's address.
std::string request_name(const std::string& url);
// The server part of a request URL: everything before "api/v4/".
std::string server_of(const std::string& url);
// "500 Internal Server Error"; a status without a known phrase is its number.
std::string status_text(long status);
// Refuses a request URL that names no server: before the first connection the client's base
// URLs are bare paths.
void check_address(const std::string& url);
// Throws GitLabStatusError in the user's words for an answer that is not a success (2xx).
// `token_sent` tells a refused token from a missing one.
void check(const std::string& url, const HttpResponse& answer, bool token_sent);

}  // namespace quarvex::answer_status
