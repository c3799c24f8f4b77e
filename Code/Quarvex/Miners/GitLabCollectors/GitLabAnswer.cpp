#include "Quarvex/Miners/GitLabCollectors/GitLabAnswer.hpp"

#include <utility>

#include "Quarvex/Utils/Errors.hpp"
#include "Quarvex/Utils/TimeStringParser.hpp"

namespace quarvex::gitlab_answer {
namespace {

std::string server_said(const Json& value) {
  if (!value.is_object()) return "";
  for (const char* key : {"message", "error"}) {
    auto found = value.find(key);
    if (found != value.end()) {
      return " (server said: " + (found->is_string() ? found->get<std::string>() : found->dump()) + ")";
    }
  }
  return "";
}

[[noreturn]] void fail(const Json& object, const char* key, const std::string& what, const std::string& problem) {
  throw GitLabError(what + ": field \"" + key + "\" " + problem + server_said(object));
}

}  // namespace

const Json& member(const Json& object, const char* key, const std::string& what) {
  if (!object.is_object()) fail(object, key, what, "is missing: the answer is not an object");
  auto found = object.find(key);
  if (found == object.end()) fail(object, key, what, "is missing");
  return *found;
}

bool sent(const Json& object, const char* key) {
  if (!object.is_object()) return false;
  auto found = object.find(key);
  return found != object.end() && !found->is_null();
}

std::string text(const Json& object, const char* key, const std::string& what) {
  const Json& value = member(object, key, what);
  if (!value.is_string()) fail(object, key, what, "is not a text");
  return value.get<std::string>();
}

std::optional<std::string> text_or_null(const Json& object, const char* key, const std::string& what) {
  const Json& value = member(object, key, what);
  if (value.is_null()) return std::nullopt;
  if (!value.is_string()) fail(object, key, what, "is neither a text nor null");
  return value.get<std::string>();
}

std::int64_t integer(const Json& object, const char* key, const std::string& what) {
  const Json& value = member(object, key, what);
  if (!value.is_number_integer()) fail(object, key, what, "is not an integer");
  return value.get<std::int64_t>();
}

bool boolean(const Json& object, const char* key, const std::string& what) {
  const Json& value = member(object, key, what);
  if (!value.is_boolean()) fail(object, key, what, "is not a boolean");
  return value.get<bool>();
}

bool flag(const Json& object, const char* key, const std::string& what) {
  if (!object.is_object()) fail(object, key, what, "is missing: the answer is not an object");
  auto found = object.find(key);
  if (found == object.end() || found->is_null()) return false;
  return boolean(object, key, what);
}

std::string actor_name(const Json& object, const char* key, const std::string& what) {
  const Json& user = member(object, key, what);
  return user.is_null() ? std::string(kGhostName) : text(user, "name", what);
}

std::optional<std::string> actor_username(const Json& object, const char* key, const std::string& what) {
  const Json& user = member(object, key, what);
  if (user.is_null()) return std::string(kGhostUsername);
  // Only an addition of ours: a user object without it still names its actor.
  if (!sent(user, "username")) return std::nullopt;
  return text(user, "username", what);
}

std::string stored_time(const Json& object, const char* key, const std::string& what) {
  std::string value = text(object, key, what);
  try {
    return *TimeStringParser::format_time_string(value);
  } catch (const TimeFormatError&) {
    // The user needs the field, the record and the value, not the parser's pattern.
    auto id = object.find("id");
    std::string record = id != object.end() && id->is_number_integer()
                             ? " of the record with id " + std::to_string(id->get<std::int64_t>())
                             : "";
    throw TimeFormatError(what + ": field \"" + key + "\"" + record + " holds \"" + value +
                          "\", which is not a GitLab time such as 2024-09-03T14:43:10.947Z");
  }
}

const Json& list(const Json& answer, const std::string& what) {
  if (!answer.is_array()) throw GitLabError(what + " is not a list" + server_said(answer));
  return answer;
}

Json list(Json&& answer, const std::string& what) {
  list(static_cast<const Json&>(answer), what);
  return std::move(answer);
}

}  // namespace quarvex::gitlab_answer
