#include "Quarvex/Analysers/GitHistory.hpp"

#include <algorithm>
#include <functional>

#include "Quarvex/Analysers/CommitAnalyser.hpp"
#include "Quarvex/Analysers/gitLog.hpp"
#include "Quarvex/Utils/TimeStringParser.hpp"

namespace quarvex {
namespace {

// One commit as the pass printed it.
struct RawCommit {
  std::string_view date, name, mail, mapped_name, mapped_mail, parents, subject, summary;
};

// The output is "\0" then eight fields per commit, the last one the text up to the next commit
// (its --shortstat line, if any).
std::vector<RawCommit> split_commits(std::string_view output) {
  std::vector<std::string_view> fields;
  for (std::size_t start = 0;;) {
    const std::size_t end = output.find('\0', start);
    fields.push_back(output.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  std::vector<RawCommit> commits;
  for (std::size_t i = 1; i + 8 <= fields.size(); i += 8) {
    commits.push_back({fields[i], fields[i + 1], fields[i + 2], fields[i + 3], fields[i + 4], fields[i + 5],
                       fields[i + 6], fields[i + 7]});
  }
  return commits;
}

std::string cat(std::initializer_list<std::string_view> parts) {
  std::string text;
  for (auto part : parts) text += part;
  return text;
}

// The commit's lines in the change lists: each field decoded on its own, so that no character a
// name may hold (a comma, a word like "changed") is taken for a separator or a summary.
std::vector<ChangeAnalyser::AuthoredChange> authored_changes_of(const RawCommit& raw, const CommitRecord& commit) {
  std::vector<ChangeAnalyser::AuthoredChange> changes;
  for (auto line : git_log::lines(raw.summary)) {
    if (line.find("changed") == std::string_view::npos) continue;
    ChangeRecord record{*TimeStringParser::format_git_log_time_string_date_only(commit.time), 0, 0, 0};
    if (ChangeAnalyser::read_shortstat_line(line, record)) changes.push_back({commit.author, std::move(record)});
  }
  return changes;
}

// git's own default when log.mailmap is not set.
bool log_mailmap_setting(const std::string& repo_path) {
  const std::string value = git_log::run(repo_path, {"config", "--type=bool", "--get", "log.mailmap"});
  return value.rfind("false", 0) != 0;
}

}  // namespace

GitHistory GitHistory::read(const std::string& repo_path, const Json& times) {
  if (repo_path.empty()) return {};
  const bool uses_mailmap = log_mailmap_setting(repo_path);
  return parse(git_log::run_log(repo_path, git_log::log_arguments(times, {kLogFormat, "--shortstat"})), uses_mailmap);
}

GitHistory GitHistory::parse(std::string_view output, bool filter_uses_mailmap) {
  GitHistory history;
  const auto raw_commits = split_commits(output);
  std::unordered_map<std::string, std::size_t> ident_index;
  for (std::size_t i = 0; i < raw_commits.size(); ++i) {
    const RawCommit& raw = raw_commits[i];
    Entry entry;
    entry.mapped_name = raw.mapped_name;
    entry.merge = raw.parents.find(' ') != std::string_view::npos;
    if (!entry.merge) {
      CommitRecord commit{git_log::decode_field(raw.date), git_log::decode_field(raw.name)};
      entry.authored_changes = authored_changes_of(raw, commit);
      entry.commit.push_back(std::move(commit));
    }
    std::string ident =
        filter_uses_mailmap ? cat({raw.mapped_name, " <", raw.mapped_mail, ">"}) : cat({raw.name, " <", raw.mail, ">"});
    auto [it, added] = ident_index.try_emplace(std::move(ident), history.idents_.size());
    if (added) {
      history.idents_.push_back(it->first);
      history.entries_of_ident_.emplace_back();
    }
    history.entries_of_ident_[it->second].push_back(i);
    history.entries_.push_back(std::move(entry));
  }
  // The whole-history lists, oldest first as --reverse prints them.
  for (std::size_t i = raw_commits.size(); i-- > 0;) {
    const Entry& entry = history.entries_[i];
    if (entry.merge) continue;
    history.commits_.insert(history.commits_.end(), entry.commit.begin(), entry.commit.end());
    for (const auto& change : entry.authored_changes) history.changes_.push_back(change.record);
  }
  return history;
}

std::vector<AuthorEntry> GitHistory::authors() const {
  std::string names;  // the lines of `git log --pretty=format:%aN`
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    if (i > 0) names += '\n';
    names += entries_[i].mapped_name;
  }
  return CommitAnalyser::parse_authors(names);
}

GitHistory::AuthorLists GitHistory::lists_of(const std::string& author) const {
  // git's filter: the name, escaped, as a basic regular expression, i.e. found as it is.
  std::vector<std::size_t> matched;
  for (std::size_t ident = 0; ident < idents_.size(); ++ident) {
    if (idents_[ident].find(author) == std::string::npos) continue;
    matched.insert(matched.end(), entries_of_ident_[ident].begin(), entries_of_ident_[ident].end());
  }
  std::sort(matched.begin(), matched.end(), std::greater<>());
  AuthorLists lists;
  for (std::size_t i : matched) {
    const Entry& entry = entries_[i];
    for (const CommitRecord& record : entry.commit) {
      if (record.author == author) lists.commits.push_back(record);
    }
    for (const auto& change : entry.authored_changes) {
      if (change.author == author) lists.changes.push_back(change.record);
    }
  }
  return lists;
}

}  // namespace quarvex
