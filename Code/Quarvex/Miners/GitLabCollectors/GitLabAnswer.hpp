#pragma once
// Strict reading of GitLab's answers for the collectors and the miner. Every reader throws
// GitLabError naming the answer (`what`, e.g. "issue 5 of project 42") and the field, and quotes
// the server's own message when GitLab sent an error object in place of the expected value.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "Quarvex/Utils/Json.hpp"

namespace quarvex::gitlab_answer {

const Json& member(const Json& object, const char* key, const std::string& what);
// Whether the field is there and not null: older servers leave out fields that newer ones send.
bool sent(const Json& object, const char* key);
std::string text(const Json& object, const char* key, const std::string& what);
// A text that may be null.
std::optional<std::string> text_or_null(const Json& object, const char* key, const std::string& what);
std::int64_t integer(const Json& object, const char* key, const std::string& what);
bool boolean(const Json& object, const char* key, const std::string& what);
// A boolean that servers may leave out or send as null, both read as false.
bool flag(const Json& object, const char* key, const std::string& what);
// GitLab sends a null user for a deleted or system actor, shown in its UI as its ghost account.
inline constexpr std::string_view kGhostName = "Ghost User";
inline constexpr std::string_view kGhostUsername = "ghost";
// The name and the username of the user object in `key` ("user", "author"), the ghost's for null.
std::string actor_name(const Json& object, const char* key, const std::string& what);
// The username is absent (nullopt) when a user object leaves it out.
std::optional<std::string> actor_username(const Json& object, const char* key, const std::string& what);
// The text field as a stored UTC time; a text that is not a GitLab timestamp fails naming the field.
std::string stored_time(const Json& object, const char* key, const std::string& what);
// The answer itself must be a list (an error object in its place fails).
const Json& list(const Json& answer, const std::string& what);
// For an answer fresh from the client: kept by value, so a range-for over it stays valid.
Json list(Json&& answer, const std::string& what);

}  // namespace quarvex::gitlab_answer
