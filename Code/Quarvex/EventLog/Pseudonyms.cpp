#include "Quarvex/EventLog/Pseudonyms.hpp"

#include <array>

#include "Quarvex/EventLog/EventLogKeys.hpp"
#include "Quarvex/Platform/SecretKey.hpp"

namespace quarvex {
namespace {

const std::string* string_member(const Json& object, std::string_view key) {
  const auto found = object.find(std::string(key));
  if (found == object.end() || !found->is_string() || found->get_ref<const std::string&>().empty()) return nullptr;
  return &found->get_ref<const std::string&>();
}

bool is_username_character(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '.' || c == '-';
}

}  // namespace

Pseudonyms::Pseudonyms(std::string key) : key_(std::move(key)) {}

std::string Pseudonyms::pseudonym_of_identity(std::string_view identity) const {
  return "person-" + hmac_sha256_hex(key_, identity).substr(0, kPseudonymHexDigits);
}

std::string Pseudonyms::person(std::string_view name_or_username) const {
  const auto found = people_.find(std::string(name_or_username));
  return pseudonym_of_identity(found == people_.end() ? name_or_username : std::string_view(found->second));
}

// A username learned once wins over a name seen alone before.
void Pseudonyms::learn(const std::string& shown, const std::string& identity) {
  auto [place, added] = people_.emplace(shown, identity);
  if (!added && shown != identity && place->second == shown) place->second = identity;
}

// A "name" counts only beside a "username" (labels, projects and milestones have names too).
void Pseudonyms::learn_object(const Json& object) {
  const std::string* username = string_member(object, "username");
  if (username) {
    learn(*username, *username);
    if (const std::string* name = string_member(object, "name")) learn(*name, *username);
  }
  if (const std::string* author = string_member(object, log_keys::general_info::author)) {
    const std::string* author_username = string_member(object, log_keys::general_info::author_username);
    if (author_username) learn(*author_username, *author_username);
    learn(*author, author_username ? *author_username : *author);
  }
  // A report's author ({"name", "email"}) is known by name.
  const std::string* name = string_member(object, "name");
  for (const char* email : {"email", "public_email", "commit_email"}) {
    const std::string* address = string_member(object, email);
    if (!address) continue;
    if (!username && name) learn(*name, *name);
    learn(*address, username ? *username : name ? people_.at(*name) : *address);
  }
  // An author of the repository figures.
  if (const std::string* user_name = string_member(object, "_user_name")) learn(*user_name, *user_name);
  static constexpr std::array<std::array<const char*, 2>, 2> commit_people{
      {{"author_name", "author_email"}, {"committer_name", "committer_email"}}};
  for (const auto& [name_key, email_key] : commit_people) {
    const std::string* commit_name = string_member(object, name_key);
    if (!commit_name) continue;
    learn(*commit_name, *commit_name);
    if (const std::string* address = string_member(object, email_key)) learn(*address, people_.at(*commit_name));
  }
  if (const auto participants = object.find(std::string(log_keys::general_info::participants));
      participants != object.end() && participants->is_array()) {
    for (const Json& participant : *participants) {
      if (participant.is_string()) learn(participant.get<std::string>(), participant.get<std::string>());
    }
  }
}

void Pseudonyms::learn_people(const Json& value) {
  if (value.is_object()) {
    learn_object(value);
    for (const auto& member : value) learn_people(member);
  } else if (value.is_array()) {
    for (const auto& element : value) learn_people(element);
  }
}

// "@ann" and "(@ann)" are mentions; "ann@example.org" is not.
std::string Pseudonyms::mentions_replaced(std::string_view value) const {
  std::string out;
  std::size_t i = 0;
  while (i < value.size()) {
    const bool starts_mention = value[i] == '@' && (i == 0 || !is_username_character(value[i - 1])) &&
                                i + 1 < value.size() && is_username_character(value[i + 1]) && value[i + 1] != '.' &&
                                value[i + 1] != '-';
    if (!starts_mention) {
      out += value[i++];
      continue;
    }
    std::size_t end = i + 1;
    while (end < value.size() && is_username_character(value[end])) ++end;
    while (value[end - 1] == '.' || value[end - 1] == '-') --end;  // a sentence's full stop
    out += '@' + person(value.substr(i + 1, end - i - 1));
    i = end;
  }
  return out;
}

std::string Pseudonyms::text(std::string_view value) const {
  if (knows(value)) return person(value);
  // The object-centric log names a person's object "user:" and the name.
  static constexpr std::string_view kUserObject = "user:";
  if (value.starts_with(kUserObject) && knows(value.substr(kUserObject.size()))) {
    return std::string(kUserObject) + person(value.substr(kUserObject.size()));
  }
  if (value.find('@') == std::string_view::npos) return std::string(value);
  return mentions_replaced(value);
}

Json Pseudonyms::json(const Json& value) const {
  if (value.is_string()) return text(value.get_ref<const std::string&>());
  if (value.is_array()) {
    Json out = Json::array();
    for (const auto& element : value) out.push_back(json(element));
    return out;
  }
  if (!value.is_object()) return value;
  // A user object's addresses name the user: https://gitlab.example.com/ann.
  const std::string* username = string_member(value, "username");
  Json out = Json::object();
  for (const auto& [name, member] : value.items()) {
    const bool address = username && member.is_string() && (name == "web_url" || name == "avatar_url");
    out[text(name)] = address ? Json(person(*username)) : json(member);
  }
  return out;
}

}  // namespace quarvex
