#pragma once
// Who is who: the GitLab accounts and git identities of a project joined into people by rules
// that say why, and by the user's decisions. Pure: plain values in, people out.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Quarvex/Utils/Json.hpp"

namespace quarvex::identities {

struct Account {
  std::string username;
  std::optional<std::int64_t> id;
  std::string name;
  std::string email;  // the public e-mail, where the server gives one
};

struct GitIdentity {
  std::string name;   // after the clone's .mailmap
  std::string email;  // after the clone's .mailmap
  std::int64_t commits = 0;
  std::int64_t insertions = 0;
  std::int64_t deletions = 0;
  std::string first_commit;  // author dates, ISO 8601 as git prints them
  std::string last_commit;
};

// The commit e-mails of a merge request's commits, with the request's author.
struct MergeRequestEmail {
  std::string username;
  std::string email;
};

struct Decision {
  std::string action;                   // accept, reject, split or bot
  std::vector<std::string> identities;  // accept, reject: two or more keys; split, bot: one
  bool bot = true;                      // bot: false takes the mark back
};

struct Inputs {
  std::vector<Account> accounts;
  std::vector<GitIdentity> git_identities;
  std::vector<MergeRequestEmail> merge_request_emails;
};

enum class Rule { decision, noreply_email, same_email, merge_request_email, email_username, same_name };

std::string rule_name(Rule rule);

struct Link {
  std::string id;
  std::vector<std::string> identities;  // two keys, sorted
  Rule rule = Rule::decision;
  std::string reason;
  bool applied = false;
  std::string not_applied;  // why not, when the rule would apply it
};

struct Person {
  std::string id;  // its first key in sorted order, an account's when it has one
  std::vector<std::size_t> accounts;
  std::vector<std::size_t> git_identities;
  bool bot = false;
};

struct Proposal {
  std::vector<Link> links;
  std::vector<Person> people;  // accounts first, then git-only people, each in input order
};

// The keys that name an identity in links, decisions and the stored file.
std::string account_key(const Account& account);
std::string git_key(const GitIdentity& identity);

// Lower case, accents dropped, "Last, First" turned, dots, hyphens and underscores as spaces, the
// words sorted: "Lée, Anna-Maria" and "anna maria lee" are the same name.
std::string normalised_name(const std::string& name);
// Values that many people share, which prove nothing: root, admin, noreply, "Your Name", a
// machine's own address (user@host.local).
bool is_generic_name(const std::string& name);
bool is_generic_email(const std::string& email);
bool is_bot(const Account& account);
bool is_bot(const GitIdentity& identity);
// Whether two spellings can be one person's: "anna", "alee", "A. Lee" fit "Anna Lee"; "Anna Berg"
// does not. Names without words, or generic, fit anything.
bool names_fit(const std::string& a, const std::string& b);

Proposal propose(const Inputs& inputs, const std::vector<Decision>& decisions);

// The payload of callbackIdentities, with `decisions` as stored.
Json identities_json(const Inputs& inputs, const Proposal& proposal, const Json& decisions);

}  // namespace quarvex::identities
