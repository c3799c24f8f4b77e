#include "Quarvex/People/PeopleDesk.hpp"

#include <algorithm>
#include <map>
#include <unordered_map>

#include "Quarvex/People/IdentityExchange.hpp"
#include "Quarvex/People/IdentitySources.hpp"
#include "Quarvex/People/PeopleView.hpp"

namespace quarvex::identities {
namespace {

struct Gathered {
  Inputs inputs;
  std::map<std::string, AccountActivity> activity;
};

void keep_earlier(std::string& kept, const std::string& time) {
  if (!time.empty() && (kept.empty() || time < kept)) kept = time;
}
void keep_later(std::string& kept, const std::string& time) {
  if (!time.empty() && (kept.empty() || time > kept)) kept = time;
}

// One identity per name and e-mail over all clones.
std::vector<GitIdentity> identities_of_clones(const std::vector<std::string>& folders) {
  std::vector<GitIdentity> all;
  std::unordered_map<std::string, std::size_t> index;
  for (const std::string& folder : folders) {
    for (const GitIdentity& git : read_git_identities(folder)) {
      auto [it, added] = index.try_emplace(git_key(git), all.size());
      if (added) {
        all.push_back(git);
        continue;
      }
      GitIdentity& kept = all[it->second];
      kept.commits += git.commits;
      kept.insertions += git.insertions;
      kept.deletions += git.deletions;
      keep_earlier(kept.first_commit, git.first_commit);
      keep_later(kept.last_commit, git.last_commit);
    }
  }
  return all;
}

Gathered gather(const PeopleSources& sources) {
  LogPeople log = people_of_log(sources.event_log);
  Gathered gathered;
  gathered.inputs.accounts = std::move(log.accounts);
  gathered.inputs.git_identities = identities_of_clones(sources.clone_folders);
  gathered.activity = std::move(log.activity);
  return gathered;
}

std::string csv_field(const std::string& text) {
  if (text.find_first_of(",\"\n\r") == std::string::npos) return text;
  std::string quoted = "\"";
  for (char c : text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return quoted + "\"";
}

}  // namespace

Json PeopleDesk::identities(const DecisionScope& scope, const PeopleSources& sources) const {
  const Gathered gathered = gather(sources);
  const Json decisions = store_.decisions(scope);
  return identities_json(gathered.inputs, propose(gathered.inputs, decisions_of(decisions)), decisions);
}

Json PeopleDesk::decide(const DecisionScope& scope, const PeopleSources& sources, const Json& decision) {
  store_.add(scope, Json::array({checked_decision(decision)}));
  return identities(scope, sources);
}

Json PeopleDesk::people(const DecisionScope& scope, const PeopleSources& sources) const {
  const Gathered gathered = gather(sources);
  const Proposal proposal = propose(gathered.inputs, decisions_of(store_.decisions(scope)));
  const auto blame = sources.blame_report ? blame_rows(*sources.blame_report) : std::map<std::string, std::int64_t>{};
  return people_json(gathered.inputs, proposal, gathered.activity, blame);
}

Json PeopleDesk::exported(const DecisionScope& scope, const PeopleSources& sources) const {
  const Gathered gathered = gather(sources);
  const Proposal proposal = propose(gathered.inputs, decisions_of(store_.decisions(scope)));
  std::string csv = "git_name,git_email,username\n";
  for (const Person& person : proposal.people) {
    if (person.bot || person.accounts.empty()) continue;
    const std::string& username = gathered.inputs.accounts[person.accounts.front()].username;
    for (std::size_t g : person.git_identities) {
      const GitIdentity& git = gathered.inputs.git_identities[g];
      csv += csv_field(git.name) + "," + csv_field(git.email) + "," + csv_field(username) + "\n";
    }
  }
  return {{"mailmap", mailmap_of(gathered.inputs, proposal)}, {"csv", csv}};
}

Json PeopleDesk::imported(const DecisionScope& scope, const PeopleSources& sources, const std::string& text) {
  const Gathered gathered = gather(sources);
  const Json read = decisions_from_text(gathered.inputs, text);
  if (!read["decisions"].empty()) store_.add(scope, read["decisions"]);
  Json payload = identities(scope, sources);
  payload["unmatched"] = read["unmatched"];
  return payload;
}

}  // namespace quarvex::identities
