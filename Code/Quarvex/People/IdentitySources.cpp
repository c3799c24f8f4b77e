#include "Quarvex/People/IdentitySources.hpp"

#include <array>
#include <charconv>
#include <cstdio>
#include <unordered_map>

#include "Quarvex/Analysers/ChangeAnalyser.hpp"
#include "Quarvex/Analysers/gitLog.hpp"
#include "Quarvex/EventLog/EventLogKeys.hpp"
#include "Quarvex/EventLog/RecordShape.hpp"
#include "Quarvex/Models/GitLabModels/GlProjectInfos.hpp"
#include "Quarvex/Utils/CivilCalendar.hpp"

namespace quarvex::identities {
namespace {

namespace info_key = log_keys::general_info;
namespace note_key = log_keys::note;

constexpr std::array kInfoKeys = [] {
  using G = GlGeneralIssueInfo;
  return std::array{record_key<G>(info_key::creation_time), record_key<G>(info_key::closing_time),
                    record_key<G>(info_key::author),        record_key<G>(info_key::assignees),
                    record_key<G>(info_key::closed_by),     record_key<G>(info_key::author_username),
                    record_key<G>(info_key::author_id),     record_key<G>(info_key::assignee_usernames)};
}();
consteval std::string_view read_info(std::string_view key) { return declared_key(kInfoKeys, key); }

constexpr std::array kNoteKeys{record_key<GlNote>(note_key::timestamp), record_key<GlNote>(note_key::author),
                               record_key<GlNote>(note_key::activity), record_key<GlNote>(note_key::author_username)};
consteval std::string_view read_note(std::string_view key) { return declared_key(kNoteKeys, key); }

std::string text_of(const Json& object, std::string_view key) {
  if (!object.is_object()) return "";
  const auto it = object.find(key);
  return it != object.end() && it->is_string() ? it->get<std::string>() : "";
}

std::optional<std::int64_t> id_of(const Json& value) {
  if (value.is_number_integer()) return value.get<std::int64_t>();
  return std::nullopt;
}

// The accounts of a log in the order first seen, each completed by later sightings.
class AccountList {
 public:
  void see(const std::string& username, std::optional<std::int64_t> id, const std::string& name,
           const std::string& email) {
    if (username.empty()) return;
    auto [it, added] = index_.try_emplace(username, accounts_.size());
    if (added) accounts_.push_back({username, id, name, email});
    Account& account = accounts_[it->second];
    if (!account.id) account.id = id;
    if (account.name.empty()) account.name = name;
    if (account.email.empty()) account.email = email;
  }

  void see_user(const Json& user) {
    if (!user.is_object()) return;
    std::string email = text_of(user, "public_email");
    if (email.empty()) email = text_of(user, "email");
    see(text_of(user, "username"), user.contains("id") ? id_of(user["id"]) : std::nullopt, text_of(user, "name"), email);
  }

  // The one account of a display name, for notes stored before their usernames were.
  std::string username_of_name(const std::string& name) const {
    std::string found;
    for (const Account& account : accounts_) {
      if (account.name != name) continue;
      if (!found.empty()) return "";
      found = account.username;
    }
    return found;
  }

  std::vector<Account> accounts_;

 private:
  std::unordered_map<std::string, std::size_t> index_;
};

void note_time(AccountActivity& activity, const std::string& time) {
  if (time.empty()) return;
  if (activity.first_activity.empty() || time < activity.first_activity) activity.first_activity = time;
  if (activity.last_activity.empty() || time > activity.last_activity) activity.last_activity = time;
}

const Json& member(const Json& object, std::string_view key) {
  static const Json none;
  if (!object.is_object()) return none;
  const auto it = object.find(key);
  return it == object.end() ? none : *it;
}

// Seconds since 1970 as a stored UTC time; "" for what is not a number.
std::string stored_time_of_seconds(std::string_view text) {
  std::int64_t seconds = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
  if (error != std::errc() || end != text.data() + text.size()) return "";
  const std::int64_t days = seconds >= 0 ? seconds / 86400 : (seconds - 86399) / 86400;
  const std::int64_t rest = seconds - days * 86400;
  const CivilDate date = civil_from_days(days);
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d.000", static_cast<int>(date.year),
                static_cast<int>(date.month), static_cast<int>(date.day), static_cast<int>(rest / 3600),
                static_cast<int>(rest / 60 % 60), static_cast<int>(rest % 60));
  return buffer;
}

}  // namespace

const JsonShape& event_log_shape() {
  static const JsonShape shape = record_shape<GlProjectInfos>({
      {log_keys::project::issues,
       record_shape<GlIssue>({{log_keys::issue::general_info, record_shape<GlGeneralIssueInfo>(kInfoKeys)},
                              {log_keys::issue::issue_notes, record_shape<GlNote>(kNoteKeys)}})},
      {log_keys::project::members},
      {log_keys::project::gitlab_url},
  });
  return shape;
}

LogPeople people_of_log(const Json& event_log) {
  AccountList list;
  const Json& members = member(event_log, log_keys::project::members);
  if (members.is_array()) {
    for (const Json& user : members) list.see_user(user);
  }
  const Json& issues = member(event_log, log_keys::project::issues);
  const Json empty = Json::array();
  const Json& all_issues = issues.is_array() ? issues : empty;
  for (const Json& issue : all_issues) {
    const Json& info = member(issue, log_keys::issue::general_info);
    list.see(text_of(info, read_info(info_key::author_username)), id_of(member(info, read_info(info_key::author_id))),
             text_of(info, read_info(info_key::author)), "");
    const Json& assignees = member(info, read_info(info_key::assignees));
    if (assignees.is_array()) {
      for (const Json& user : assignees) list.see_user(user);
    }
    list.see_user(member(info, read_info(info_key::closed_by)));
  }
  LogPeople people;
  for (const Json& issue : all_issues) {
    const Json& info = member(issue, log_keys::issue::general_info);
    if (const std::string author = text_of(info, read_info(info_key::author_username)); !author.empty()) {
      AccountActivity& activity = people.activity[author];
      ++activity.opened;
      note_time(activity, text_of(info, read_info(info_key::creation_time)));
    }
    if (const std::string closer = text_of(member(info, read_info(info_key::closed_by)), "username"); !closer.empty()) {
      AccountActivity& activity = people.activity[closer];
      ++activity.closed;
      note_time(activity, text_of(info, read_info(info_key::closing_time)));
    }
    const Json& assigned = member(info, read_info(info_key::assignee_usernames));
    if (assigned.is_array()) {
      for (const Json& username : assigned) {
        if (username.is_string()) ++people.activity[username.get<std::string>()].assigned;
      }
    }
    const Json& notes = member(issue, log_keys::issue::issue_notes);
    if (!notes.is_array()) continue;
    for (const Json& note : notes) {
      if (text_of(note, read_note(note_key::activity)) != "commented on") continue;
      std::string author = text_of(note, read_note(note_key::author_username));
      if (author.empty()) author = list.username_of_name(text_of(note, read_note(note_key::author)));
      if (author.empty()) continue;
      AccountActivity& activity = people.activity[author];
      ++activity.commented;
      note_time(activity, text_of(note, read_note(note_key::timestamp)));
    }
  }
  people.accounts = std::move(list.accounts_);
  return people;
}

std::vector<GitIdentity> parse_git_identities(std::string_view output) {
  const std::vector<std::string_view> fields = git_log::nul_fields(output);
  std::vector<GitIdentity> identities;
  std::unordered_map<std::string, std::size_t> index;
  constexpr std::size_t kFields = 5;  // name, e-mail, author time, commit date, the --shortstat text
  for (std::size_t i = 1; i + kFields <= fields.size(); i += kFields) {
    const std::string name = git_log::decode_line(fields[i]), email = git_log::decode_line(fields[i + 1]);
    auto [it, added] = index.try_emplace(name + "\n" + email, identities.size());
    if (added) {
      GitIdentity identity;
      identity.name = name;
      identity.email = email;
      identities.push_back(std::move(identity));
    }
    GitIdentity& identity = identities[it->second];
    ++identity.commits;
    const std::string when = stored_time_of_seconds(fields[i + 2]);
    if (!when.empty() && (identity.first_commit.empty() || when < identity.first_commit)) identity.first_commit = when;
    if (!when.empty() && (identity.last_commit.empty() || when > identity.last_commit)) identity.last_commit = when;
    std::string change = "timestamp,";
    change.append(fields[i + 3]);
    change.append(fields[i + 4]);
    for (const ChangeRecord& record : ChangeAnalyser::parse_change_list(change, std::nullopt)) {
      identity.insertions += record.insertions;
      identity.deletions += record.deletions;
    }
  }
  return identities;
}

std::vector<GitIdentity> read_git_identities(const std::string& repo_path) {
  if (repo_path.empty()) return {};
  return parse_git_identities(git_log::run(repo_path, {"log", "--use-mailmap", kGitLogFormat, "--shortstat"}));
}

}  // namespace quarvex::identities
