#pragma once
// Stable pseudonyms for people: "person-" and the first 8 hex digits of HMAC-SHA256(key, identity),
// where a person's identity is their username where known, else their display name. Only a holder
// of the key can tell who is behind a pseudonym; without it, hashing known names finds nothing.
#include <map>
#include <string>
#include <string_view>

#include "Quarvex/Utils/Json.hpp"

namespace quarvex {

class Pseudonyms {
 public:
  explicit Pseudonyms(std::string key);

  // The person's pseudonym: names and e-mails learned with a username count as that username.
  std::string person(std::string_view name_or_username) const;
  // Learns the people of a log or payload: user objects ({"name", "username", "email"...}), the
  // `_author`/`_author_username` pairs of issues and notes, commit and report authors,
  // `_participants`, and the repository figures' `_user_name`.
  void learn_people(const Json& value);
  bool knows(std::string_view text) const { return people_.count(std::string(text)) != 0; }

  // A known person's name, username or e-mail becomes their pseudonym; in any other text each
  // @mention becomes @PSEUDONYM.
  std::string text(std::string_view value) const;
  // Every string value and member name of `value`, as `text` does; a user object's `web_url` and
  // `avatar_url` (which hold the username) become the user's pseudonym.
  Json json(const Json& value) const;

 private:
  std::string pseudonym_of_identity(std::string_view identity) const;
  void learn(const std::string& shown, const std::string& identity);
  void learn_object(const Json& object);
  std::string mentions_replaced(std::string_view value) const;

  std::string key_;
  std::map<std::string, std::string> people_;  // name, username or e-mail -> identity
};

// How many hex digits of the keyed hash a pseudonym keeps.
inline constexpr std::size_t kPseudonymHexDigits = 8;

}  // namespace quarvex
