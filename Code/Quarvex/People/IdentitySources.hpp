#pragma once
// Gathers the plain values the identity rules and the people view read: accounts and their
// issue activity from an event log, git identities from one `git log` pass over a clone.
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "Quarvex/People/Identities.hpp"
#include "Quarvex/Utils/Json.hpp"
#include "Quarvex/Utils/JsonReader.hpp"

namespace quarvex::identities {

// What one account did in the issues; times are stored UTC times.
struct AccountActivity {
  std::int64_t opened = 0;
  std::int64_t closed = 0;
  std::int64_t commented = 0;
  std::int64_t assigned = 0;
  std::string first_activity;
  std::string last_activity;
};

struct LogPeople {
  std::vector<Account> accounts;                     // members first, then everyone else the issues name
  std::map<std::string, AccountActivity> activity;   // by username
};

// The members of an event log that people_of_log reads.
const JsonShape& event_log_shape();
LogPeople people_of_log(const Json& event_log);

// `output`: what kGitLogFormat printed with --shortstat.
std::vector<GitIdentity> parse_git_identities(std::string_view output);
// The authors of the clone's checked-out history after its .mailmap; an empty path gives none.
std::vector<GitIdentity> read_git_identities(const std::string& repo_path);

inline constexpr const char* kGitLogFormat = "--pretty=format:%x00%aN%x00%aE%x00%at%x00%ci%x00";

}  // namespace quarvex::identities
