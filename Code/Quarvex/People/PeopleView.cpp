#include "Quarvex/People/PeopleView.hpp"

#include <cmath>

namespace quarvex::identities {
namespace {

const Json* blame_section(const Json& report) {
  if (!report.is_object()) return nullptr;
  if (const auto it = report.find("blame"); it != report.end() && it->is_object()) return &*it;
  if (const auto it = report.find("gitinspector"); it != report.end()) return blame_section(*it);
  return nullptr;
}

void take_time(std::string& first, std::string& last, const std::string& time) {
  if (time.empty()) return;
  if (first.empty() || time < first) first = time;
  if (last.empty() || time > last) last = time;
}

Json time_or_null(const std::string& time) { return time.empty() ? Json() : Json(time); }

double rounded_percent(std::int64_t part, std::int64_t whole) {
  return std::round(10000.0 * static_cast<double>(part) / static_cast<double>(whole)) / 100.0;
}

}  // namespace

std::map<std::string, std::int64_t> blame_rows(const Json& report) {
  std::map<std::string, std::int64_t> rows;
  const Json* blame = blame_section(report);
  if (!blame || !blame->contains("authors") || !(*blame)["authors"].is_array()) return rows;
  for (const Json& author : (*blame)["authors"]) {
    if (!author.is_object()) continue;
    GitIdentity who;
    who.name = author.value("name", "");
    who.email = author.value("email", "");
    const Json count = author.value("rows", Json(0));
    rows[git_key(who)] += count.is_number_integer() ? count.get<std::int64_t>() : 0;
  }
  return rows;
}

Json people_json(const Inputs& inputs, const Proposal& proposal, const std::map<std::string, AccountActivity>& activity,
                 const std::map<std::string, std::int64_t>& blame) {
  std::int64_t all_rows = 0;
  for (const Person& person : proposal.people) {
    if (person.bot) continue;
    for (std::size_t g : person.git_identities) {
      if (const auto it = blame.find(git_key(inputs.git_identities[g])); it != blame.end()) all_rows += it->second;
    }
  }
  Json people = Json::array(), unlinked = Json::array(), bots = Json::array();
  for (const Person& person : proposal.people) {
    Json accounts = Json::array(), git_names = Json::array();
    AccountActivity issues;
    std::int64_t commits = 0, insertions = 0, deletions = 0, rows = 0;
    std::string first, last, name;
    for (std::size_t a : person.accounts) {
      const Account& account = inputs.accounts[a];
      accounts.push_back(account.username);
      if (name.empty()) name = account.name.empty() ? account.username : account.name;
      const auto it = activity.find(account.username);
      if (it == activity.end()) continue;
      issues.opened += it->second.opened;
      issues.closed += it->second.closed;
      issues.commented += it->second.commented;
      issues.assigned += it->second.assigned;
      take_time(first, last, it->second.first_activity);
      take_time(first, last, it->second.last_activity);
    }
    for (std::size_t g : person.git_identities) {
      const GitIdentity& git = inputs.git_identities[g];
      git_names.push_back(git.name + " <" + git.email + ">");
      if (name.empty()) name = git.name;
      commits += git.commits;
      insertions += git.insertions;
      deletions += git.deletions;
      take_time(first, last, git.first_commit);
      take_time(first, last, git.last_commit);
      if (const auto it = blame.find(git_key(git)); it != blame.end()) rows += it->second;
    }
    if (person.bot) {
      bots.push_back({{"id", person.id}, {"name", name}, {"accounts", accounts}, {"git_names", git_names}});
      continue;
    }
    Json row = {{"id", person.id},
                {"name", name},
                {"accounts", std::move(accounts)},
                {"git_names", std::move(git_names)},
                {"issues_opened", issues.opened},
                {"issues_closed", issues.closed},
                {"issues_commented", issues.commented},
                {"issues_assigned", issues.assigned},
                {"commits", commits},
                {"insertions", insertions},
                {"deletions", deletions},
                {"blame_share", all_rows > 0 ? Json(rounded_percent(rows, all_rows)) : Json()},
                {"first_activity", time_or_null(first)},
                {"last_activity", time_or_null(last)}};
    (person.accounts.empty() ? unlinked : people).push_back(std::move(row));
  }
  return {{"people", std::move(people)}, {"unlinked", std::move(unlinked)}, {"bots", std::move(bots)}};
}

}  // namespace quarvex::identities
