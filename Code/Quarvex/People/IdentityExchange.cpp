#include "Quarvex/People/IdentityExchange.hpp"

#include <algorithm>
#include <optional>
#include <vector>

#include "Quarvex/People/IdentityText.hpp"

namespace quarvex::identities {
namespace {

std::vector<std::string> lines_of(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t end = text.find('\n', start);
    const std::string line = trimmed(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (!line.empty()) lines.push_back(line);
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return lines;
}

struct NameMail {
  std::string name;  // may be empty
  std::string mail;
};

// "Proper Name <proper@mail> Commit Name <commit@mail>", any part but one e-mail optional.
std::vector<NameMail> mailmap_entries(const std::string& line) {
  std::vector<NameMail> entries;
  std::size_t pos = 0;
  while (true) {
    const std::size_t open = line.find('<', pos);
    if (open == std::string::npos) break;
    const std::size_t close = line.find('>', open);
    if (close == std::string::npos) break;
    entries.push_back({trimmed(std::string_view(line).substr(pos, open - pos)), line.substr(open + 1, close - open - 1)});
    pos = close + 1;
  }
  return entries;
}

// The CSV fields of a line: commas outside double quotes, "" for a quote inside them.
std::vector<std::string> csv_fields(const std::string& line) {
  std::vector<std::string> fields(1);
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quoted && c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
      fields.back() += '"';
      ++i;
    } else if (c == '"') {
      quoted = !quoted;
    } else if (c == ',' && !quoted) {
      fields.emplace_back();
    } else {
      fields.back() += c;
    }
  }
  for (std::string& field : fields) field = trimmed(field);
  return fields;
}

// The known git identities an entry names: its e-mail, and its name when it gives one.
std::vector<std::string> git_keys_named(const Inputs& inputs, const NameMail& entry) {
  std::vector<std::string> keys;
  for (const GitIdentity& git : inputs.git_identities) {
    if (lower_ascii(git.email) != lower_ascii(entry.mail)) continue;
    if (!entry.name.empty() && git.name != entry.name) continue;
    keys.push_back(git_key(git));
  }
  return keys;
}

Json accept(std::vector<std::string> keys) {
  std::sort(keys.begin(), keys.end());
  keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
  if (keys.size() < 2) return Json();
  return {{"action", "accept"}, {"identities", keys}};
}

bool is_csv(const std::vector<std::string>& lines) {
  if (lines.empty()) return false;
  if (lower_ascii(lines[0]).rfind("git_name", 0) == 0) return true;
  return std::all_of(lines.begin(), lines.end(), [](const std::string& line) {
    return line.find('<') == std::string::npos && csv_fields(line).size() == 3;
  });
}

}  // namespace

std::string mailmap_of(const Inputs& inputs, const Proposal& proposal) {
  std::string text;
  for (const Person& person : proposal.people) {
    if (person.bot || person.git_identities.size() + (person.accounts.empty() ? 0 : 1) < 2) continue;
    const GitIdentity* busiest = nullptr;
    for (std::size_t g : person.git_identities) {
      const GitIdentity& git = inputs.git_identities[g];
      if (!busiest || git.commits > busiest->commits) busiest = &git;
    }
    if (!busiest) continue;
    std::string name = busiest->name, mail = busiest->email;
    if (!person.accounts.empty()) {
      const Account& account = inputs.accounts[person.accounts.front()];
      if (!account.name.empty()) name = account.name;
      if (!account.email.empty()) mail = account.email;
    }
    for (std::size_t g : person.git_identities) {
      const GitIdentity& git = inputs.git_identities[g];
      if (git.name == name && git.email == mail) continue;
      text += name + " <" + mail + "> " + git.name + " <" + git.email + ">\n";
    }
  }
  return text;
}

Json decisions_from_text(const Inputs& inputs, std::string_view text) {
  const std::vector<std::string> lines = lines_of(text);
  Json decisions = Json::array(), unmatched = Json::array();
  const bool csv = is_csv(lines);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (line.front() == '#' || (csv && i == 0 && lower_ascii(line).rfind("git_name", 0) == 0)) continue;
    std::vector<std::string> keys;
    if (csv) {
      const auto fields = csv_fields(line);
      if (fields.size() == 3 && !fields[2].empty()) {
        keys = git_keys_named(inputs, {fields[0], fields[1]});
        const std::string username = fields[2].front() == '@' ? fields[2].substr(1) : fields[2];
        const bool known = std::any_of(inputs.accounts.begin(), inputs.accounts.end(),
                                       [&](const Account& a) { return lower_ascii(a.username) == lower_ascii(username); });
        for (const Account& a : inputs.accounts) {
          if (known && lower_ascii(a.username) == lower_ascii(username)) keys.push_back(account_key(a));
        }
        if (!known) keys.clear();
      }
    } else {
      const auto entries = mailmap_entries(line);
      if (entries.size() == 1) {
        keys = git_keys_named(inputs, {"", entries[0].mail});  // "Proper Name <mail>": every name of that e-mail
      } else if (entries.size() >= 2) {
        keys = git_keys_named(inputs, entries[1]);
        auto proper = git_keys_named(inputs, entries[0]);
        for (const Account& a : inputs.accounts) {
          if (!a.email.empty() && lower_ascii(a.email) == lower_ascii(entries[0].mail)) proper.push_back(account_key(a));
        }
        if (!keys.empty()) keys.insert(keys.end(), proper.begin(), proper.end());
      }
    }
    Json decision = accept(keys);
    if (decision.is_null()) {
      unmatched.push_back(line);
    } else {
      decisions.push_back(std::move(decision));
    }
  }
  return {{"decisions", std::move(decisions)}, {"unmatched", std::move(unmatched)}};
}

}  // namespace quarvex::identities
