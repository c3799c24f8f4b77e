#include "Quarvex/People/Identities.hpp"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <array>
#include <numeric>
#include <set>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "Quarvex/People/IdentityText.hpp"

namespace quarvex::identities {
namespace {

// ---- names and e-mails ----

// Letters a decomposition does not take apart.
void append_folded(std::string& out, UChar32 c) {
  switch (c) {
    case 0x00DF: out += "ss"; return;  // ß
    case 0x00F8: out += 'o'; return;   // ø
    case 0x0142: out += 'l'; return;   // ł
    case 0x0111: out += 'd'; return;   // đ
    case 0x00E6: out += "ae"; return;  // æ
    case 0x0153: out += "oe"; return;  // œ
    case 0x0131: out += 'i'; return;   // ı
    default: break;
  }
  icu::UnicodeString one(c);
  one.toUTF8String(out);
}

// Lower case without accents, every separator a space.
std::string folded(const std::string& text) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
  icu::UnicodeString source = icu::UnicodeString::fromUTF8(text);
  icu::UnicodeString decomposed = U_SUCCESS(status) ? nfd->normalize(source, status) : source;
  if (U_FAILURE(status)) decomposed = source;
  decomposed.toLower();
  std::string out;
  for (int32_t i = 0; i < decomposed.length();) {
    const UChar32 c = decomposed.char32At(i);
    i += U16_LENGTH(c);
    if (u_charType(c) == U_NON_SPACING_MARK) continue;
    if (c == '.' || c == '-' || c == '_' || c == ',' || c == '\'' || c == '"' || u_isUWhiteSpace(c)) {
      out += ' ';
      continue;
    }
    append_folded(out, c);
  }
  return out;
}

// The words of a name in their order.
std::vector<std::string> words(const std::string& name) {
  std::vector<std::string> result;
  std::string word;
  for (char c : folded(name) + ' ') {
    if (c != ' ') {
      word += c;
    } else if (!word.empty()) {
      result.push_back(std::move(word));
      word.clear();
    }
  }
  return result;
}

constexpr std::array kGenericNames{"root",      "admin",  "administrator", "user",   "ubuntu", "debian", "unknown",
                                   "student",   "gitlab",        "ghost",  "ghost user", "noreply",
                                   "no reply",  "system", "localhost",     "pi",     "vagrant", "jenkins",
                                   "ci",        "runner", "build",         "builder", "deploy", "your name",
                                   "name",      "dev",    "developer",     "test",   "guest",  "none"};

constexpr std::array kGenericLocalParts{"root",    "admin",   "administrator", "user",    "ubuntu", "noreply",
                                        "no-reply", "nobody",  "gitlab",  "ghost",  "dev",
                                        "developer", "student", "test",         "info",    "team",   "ci",
                                        "build",   "deploy",  "jenkins",       "runner",  "you",    "your.email",
                                        "email",   "name",    "mail",          "support", "guest",  "vagrant",
                                        "pi",      "example", "none",          "unknown", "do-not-reply"};

template <std::size_t N>
bool listed(const std::array<const char*, N>& list, const std::string& value) {
  return std::any_of(list.begin(), list.end(), [&](const char* entry) { return value == entry; });
}

bool ends_with(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

std::string email_of(const std::string& email) { return lower_ascii(trimmed(email)); }

std::string local_part(const std::string& email) {
  const std::string mail = email_of(email);
  std::string local = mail.substr(0, mail.find('@'));
  return local.substr(0, local.find('+'));
}

std::string domain_of(const std::string& email) {
  const std::string mail = email_of(email);
  const std::size_t at = mail.rfind('@');
  return at == std::string::npos ? "" : mail.substr(at + 1);
}

// "ID-username@users.noreply.HOST" or the older "username@users.noreply.HOST".
struct NoReply {
  std::optional<std::int64_t> id;
  std::string username;
};

std::optional<NoReply> noreply_address(const std::string& email) {
  if (domain_of(email).rfind("users.noreply.", 0) != 0) return std::nullopt;
  const std::string mail = email_of(email);
  std::string local = mail.substr(0, mail.find('@'));
  NoReply address;
  const std::size_t dash = local.find('-');
  if (dash != std::string::npos && dash > 0 &&
      std::all_of(local.begin(), local.begin() + static_cast<std::ptrdiff_t>(dash),
                  [](char c) { return c >= '0' && c <= '9'; }) &&
      dash <= 18) {
    address.id = std::stoll(local.substr(0, dash));
    local = local.substr(dash + 1);
  }
  if (local.empty()) return std::nullopt;
  address.username = local;
  return address;
}

// One word of the shorter name against the words of the longer.
bool word_fits(const std::string& word, const std::vector<std::string>& others) {
  for (const std::string& other : others) {
    if (word == other) return true;
    if (word.size() == 1 && other.front() == word.front()) return true;
  }
  for (const std::string& x : others) {
    for (const std::string& y : others) {
      if (&x == &y) continue;
      if (word == x + y) return true;                                                // annalee
      if (word == x.substr(0, 1) + y || word == x + y.substr(0, 1)) return true;     // alee, annal
    }
  }
  return false;
}

bool all_words_fit(const std::vector<std::string>& shorter, const std::vector<std::string>& longer) {
  return std::all_of(shorter.begin(), shorter.end(), [&](const std::string& w) { return word_fits(w, longer); });
}

// ---- the people: joined keys under constraints ----

class Joiner {
 public:
  Joiner(std::size_t accounts, std::size_t gits)
      : parent_(accounts + gits), accounts_in_(accounts + gits, 0) {
    std::iota(parent_.begin(), parent_.end(), std::size_t{0});
    for (std::size_t i = 0; i < accounts; ++i) accounts_in_[i] = 1;
  }

  std::size_t find(std::size_t node) {
    while (parent_[node] != node) node = parent_[node] = parent_[parent_[node]];
    return node;
  }

  bool same(std::size_t a, std::size_t b) { return find(a) == find(b); }

  // Whether joining would put two accounts into one person.
  bool two_accounts(std::size_t a, std::size_t b) {
    const std::size_t ra = find(a), rb = find(b);
    return ra != rb && accounts_in_[ra] + accounts_in_[rb] > 1;
  }

  bool rejected_between(std::size_t a, std::size_t b, const std::vector<std::pair<std::size_t, std::size_t>>& rejected) {
    const std::size_t ra = find(a), rb = find(b);
    return std::any_of(rejected.begin(), rejected.end(), [&](const auto& pair) {
      const std::size_t x = find(pair.first), y = find(pair.second);
      return (x == ra && y == rb) || (x == rb && y == ra);
    });
  }

  void join(std::size_t a, std::size_t b) {
    std::size_t ra = find(a), rb = find(b);
    if (ra == rb) return;
    if (rb < ra) std::swap(ra, rb);  // the smaller index leads: an account's, when there is one
    parent_[rb] = ra;
    accounts_in_[ra] += accounts_in_[rb];
  }

 private:
  std::vector<std::size_t> parent_;
  std::vector<int> accounts_in_;
};

struct Candidate {
  std::size_t a, b;  // nodes: accounts first, then git identities
  Rule rule;
  std::string reason;
  bool fits = true;  // the names fit together
};

class CandidateFinder {
 public:
  explicit CandidateFinder(const Inputs& inputs) : in_(inputs) {
    for (std::size_t i = 0; i < in_.accounts.size(); ++i) {
      const Account& account = in_.accounts[i];
      by_username_.emplace(lower_ascii(account.username), i);
    }
  }

  std::vector<Candidate> all() {
    noreply();
    same_email_with_accounts();
    merge_request_emails();
    same_email_between_clones();
    email_local_part();
    same_name();
    return std::move(found_);
  }

 private:
  std::size_t git_node(std::size_t g) const { return in_.accounts.size() + g; }

  void add(std::size_t a, std::size_t b, Rule rule, std::string reason, bool fits = true) {
    found_.push_back({a, b, rule, std::move(reason), fits});
  }

  bool fits_account(std::size_t account, const GitIdentity& git) const {
    return names_fit(git.name, in_.accounts[account].name);
  }

  std::optional<std::size_t> account_named(const std::string& username) const {
    const auto it = by_username_.find(lower_ascii(username));
    if (it == by_username_.end()) return std::nullopt;
    return it->second;
  }

  void noreply() {
    for (std::size_t g = 0; g < in_.git_identities.size(); ++g) {
      const auto address = noreply_address(in_.git_identities[g].email);
      if (!address) continue;
      const auto account = account_named(address->username);
      if (!account) continue;
      const auto& id = in_.accounts[*account].id;
      if (address->id && id && *address->id != *id) continue;
      add(*account, git_node(g), Rule::noreply_email, "GitLab's no-reply address of @" + in_.accounts[*account].username);
    }
  }

  void same_email_with_accounts() {
    std::unordered_map<std::string, std::vector<std::size_t>> accounts_by_email;
    for (std::size_t i = 0; i < in_.accounts.size(); ++i) {
      const std::string mail = email_of(in_.accounts[i].email);
      if (!mail.empty() && !is_generic_email(mail)) accounts_by_email[mail].push_back(i);
    }
    for (std::size_t g = 0; g < in_.git_identities.size(); ++g) {
      const GitIdentity& git = in_.git_identities[g];
      const auto it = accounts_by_email.find(email_of(git.email));
      if (it == accounts_by_email.end()) continue;
      for (std::size_t account : it->second) {
        add(account, git_node(g), Rule::same_email, "the same e-mail " + email_of(git.email), fits_account(account, git));
      }
    }
  }

  void merge_request_emails() {
    for (const MergeRequestEmail& mr : in_.merge_request_emails) {
      const auto account = account_named(mr.username);
      if (!account || is_generic_email(mr.email)) continue;
      for (std::size_t g = 0; g < in_.git_identities.size(); ++g) {
        const GitIdentity& git = in_.git_identities[g];
        if (email_of(git.email) != email_of(mr.email)) continue;
        add(*account, git_node(g), Rule::merge_request_email,
            "@" + in_.accounts[*account].username + "'s merge requests carry commits from " + email_of(mr.email),
            fits_account(*account, git));
      }
    }
  }

  // Within a group of one e-mail each joins the first whose name fits it.
  void same_email_between_clones() {
    std::unordered_map<std::string, std::vector<std::size_t>> by_email;
    std::vector<std::string> order;
    for (std::size_t g = 0; g < in_.git_identities.size(); ++g) {
      const std::string mail = email_of(in_.git_identities[g].email);
      if (mail.empty() || is_generic_email(mail)) continue;
      auto [it, added] = by_email.try_emplace(mail);
      if (added) order.push_back(mail);
      it->second.push_back(g);
    }
    for (const std::string& mail : order) {
      const auto& group = by_email[mail];
      for (std::size_t i = 1; i < group.size(); ++i) {
        std::size_t partner = group[0];
        bool fits = false;
        for (std::size_t j = 0; j < i && !fits; ++j) {
          if (names_fit(in_.git_identities[group[i]].name, in_.git_identities[group[j]].name)) {
            partner = group[j];
            fits = true;
          }
        }
        add(git_node(partner), git_node(group[i]), Rule::same_email, "the same e-mail " + mail, fits);
      }
    }
  }

  void email_local_part() {
    for (std::size_t g = 0; g < in_.git_identities.size(); ++g) {
      const GitIdentity& git = in_.git_identities[g];
      if (is_generic_email(git.email) || noreply_address(git.email)) continue;
      const std::string local = local_part(git.email);
      if (local.size() < 3) continue;
      const auto account = account_named(local);
      if (!account || email_of(in_.accounts[*account].email) == email_of(git.email)) continue;
      add(*account, git_node(g), Rule::email_username, "the e-mail " + email_of(git.email) + " is @" + local + "'s",
          fits_account(*account, git));
    }
  }

  void same_name() {
    std::unordered_map<std::string, std::vector<std::size_t>> accounts_by_name;
    for (std::size_t i = 0; i < in_.accounts.size(); ++i) {
      std::set<std::string> spellings{normalised_name(in_.accounts[i].name), normalised_name(in_.accounts[i].username)};
      for (const std::string& spelling : spellings) {
        if (!spelling.empty() && !is_generic_name(spelling)) accounts_by_name[spelling].push_back(i);
      }
    }
    std::unordered_map<std::string, std::size_t> first_git_by_name;
    for (std::size_t g = 0; g < in_.git_identities.size(); ++g) {
      const GitIdentity& git = in_.git_identities[g];
      const std::string name = normalised_name(git.name);
      if (name.empty() || is_generic_name(name)) continue;
      const std::string reason = "the same name \"" + name + "\"";
      if (const auto it = accounts_by_name.find(name); it != accounts_by_name.end()) {
        for (std::size_t account : it->second) add(account, git_node(g), Rule::same_name, reason);
      }
      auto [first, added] = first_git_by_name.try_emplace(name, g);
      if (!added) add(git_node(first->second), git_node(g), Rule::same_name, reason);
    }
  }

  const Inputs& in_;
  std::unordered_map<std::string, std::size_t> by_username_;
  std::vector<Candidate> found_;
};

// The user's decisions, later ones over earlier ones, as node pairs and marks.
struct DecidedState {
  std::set<std::pair<std::size_t, std::size_t>> accepted;
  std::set<std::pair<std::size_t, std::size_t>> rejected;
  std::set<std::size_t> split;
  std::unordered_map<std::size_t, bool> bot;
};

std::pair<std::size_t, std::size_t> ordered(std::size_t a, std::size_t b) { return {std::min(a, b), std::max(a, b)}; }

DecidedState decided(const std::vector<Decision>& decisions, const std::unordered_map<std::string, std::size_t>& nodes) {
  DecidedState state;
  for (const Decision& decision : decisions) {
    std::vector<std::size_t> known;
    for (const std::string& key : decision.identities) {
      if (const auto it = nodes.find(key); it != nodes.end()) known.push_back(it->second);
    }
    if (decision.action == "split" || decision.action == "bot") {
      if (known.size() != 1) continue;
      if (decision.action == "bot") {
        state.bot[known[0]] = decision.bot;
        continue;
      }
      state.split.insert(known[0]);
      std::erase_if(state.accepted, [&](const auto& pair) { return pair.first == known[0] || pair.second == known[0]; });
      continue;
    }
    for (std::size_t i = 1; i < known.size(); ++i) {
      const auto pair = ordered(known[0], known[i]);
      if (pair.first == pair.second) continue;
      if (decision.action == "accept") {
        state.accepted.insert(pair);
        state.rejected.erase(pair);
      } else if (decision.action == "reject") {
        state.rejected.insert(pair);
        state.accepted.erase(pair);
      }
    }
  }
  return state;
}

int strength(Rule rule) {
  switch (rule) {
    case Rule::decision: return 0;
    case Rule::noreply_email: return 1;
    case Rule::same_email: return 2;
    case Rule::merge_request_email: return 3;
    case Rule::email_username: return 4;
    case Rule::same_name: return 5;
  }
  return 6;
}

}  // namespace

std::string rule_name(Rule rule) {
  switch (rule) {
    case Rule::decision: return "decision";
    case Rule::noreply_email: return "noreply_email";
    case Rule::same_email: return "same_email";
    case Rule::merge_request_email: return "merge_request_email";
    case Rule::email_username: return "email_username";
    case Rule::same_name: return "same_name";
  }
  return "";
}

std::string account_key(const Account& account) { return "account:" + account.username; }

std::string git_key(const GitIdentity& identity) { return "git:" + identity.name + " <" + identity.email + ">"; }

std::string normalised_name(const std::string& name) {
  std::vector<std::string> sorted = words(name);
  std::sort(sorted.begin(), sorted.end());
  std::string out;
  for (const std::string& word : sorted) out += (out.empty() ? "" : " ") + word;
  return out;
}

bool is_generic_name(const std::string& name) {
  std::string spelled;
  for (const std::string& word : words(name)) spelled += (spelled.empty() ? "" : " ") + word;
  return listed(kGenericNames, spelled);
}

bool is_generic_email(const std::string& email) {
  const std::string mail = email_of(email);
  const std::size_t at = mail.rfind('@');
  if (at == std::string::npos || at == 0) return true;
  const std::string domain = domain_of(mail);
  if (domain.find('.') == std::string::npos || domain == "localhost") return true;
  for (const char* machine : {".local", ".localdomain", ".lan", ".home", ".internal", ".(none)"}) {
    if (ends_with(domain, machine)) return true;
  }
  return listed(kGenericLocalParts, local_part(mail));
}

bool is_bot(const Account& account) {
  const std::string username = lower_ascii(account.username);
  if (username == "ghost" || ends_with(username, "[bot]") || ends_with(username, "-bot") ||
      ends_with(username, "_bot")) {
    return true;
  }
  // GitLab's project and group access-token users: project_42_bot, group_7_bot_1a2b...
  for (const char* kind : {"project_", "group_"}) {
    if (username.rfind(kind, 0) == 0 && username.find("_bot") != std::string::npos) return true;
  }
  return ends_with(lower_ascii(account.name), "[bot]");
}

bool is_bot(const GitIdentity& identity) {
  const std::string name = lower_ascii(trimmed(identity.name));
  if (ends_with(name, "[bot]") || ends_with(name, "-bot") || ends_with(name, " bot") || ends_with(name, "_bot")) {
    return true;
  }
  const std::string local = local_part(identity.email);
  if (local.find("[bot]") != std::string::npos || ends_with(local, "-bot") || ends_with(local, "_bot")) return true;
  return (local.rfind("project_", 0) == 0 || local.rfind("group_", 0) == 0) && local.find("_bot") != std::string::npos;
}

bool names_fit(const std::string& a, const std::string& b) {
  const std::vector<std::string> wa = words(a), wb = words(b);
  if (wa.empty() || wb.empty() || is_generic_name(a) || is_generic_name(b)) return true;
  return all_words_fit(wa, wb) || all_words_fit(wb, wa);
}

Proposal propose(const Inputs& inputs, const std::vector<Decision>& decisions) {
  const std::size_t account_count = inputs.accounts.size();
  const std::size_t node_count = account_count + inputs.git_identities.size();
  std::vector<std::string> keys;
  keys.reserve(node_count);
  for (const Account& account : inputs.accounts) keys.push_back(account_key(account));
  for (const GitIdentity& git : inputs.git_identities) keys.push_back(git_key(git));
  std::unordered_map<std::string, std::size_t> nodes;
  for (std::size_t i = 0; i < keys.size(); ++i) nodes.emplace(keys[i], i);

  std::vector<bool> bots(node_count);
  for (std::size_t i = 0; i < account_count; ++i) bots[i] = is_bot(inputs.accounts[i]);
  for (std::size_t g = 0; g < inputs.git_identities.size(); ++g) bots[account_count + g] = is_bot(inputs.git_identities[g]);
  const DecidedState state = decided(decisions, nodes);
  for (const auto& [node, bot] : state.bot) bots[node] = bot;

  std::vector<Candidate> candidates = CandidateFinder(inputs).all();
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const Candidate& x, const Candidate& y) { return strength(x.rule) < strength(y.rule); });
  std::set<std::pair<std::size_t, std::size_t>> proposed_pairs;
  for (const Candidate& c : candidates) proposed_pairs.insert(ordered(c.a, c.b));
  for (const auto& pair : state.accepted) {
    if (!proposed_pairs.count(pair)) candidates.insert(candidates.begin(), {pair.first, pair.second, Rule::decision, "joined by the user"});
  }

  Joiner joiner(account_count, inputs.git_identities.size());
  // The user's joins first: they hold even against the rules' limits.
  for (const auto& pair : state.accepted) joiner.join(pair.first, pair.second);
  const std::vector<std::pair<std::size_t, std::size_t>> rejected(state.rejected.begin(), state.rejected.end());

  Proposal proposal;
  std::set<std::pair<std::size_t, std::size_t>> listed_pairs;
  for (const Candidate& c : candidates) {
    const auto pair = ordered(c.a, c.b);
    if (!listed_pairs.insert(pair).second) continue;  // the strongest rule of a pair speaks for it
    Link link;
    link.identities = {keys[pair.first], keys[pair.second]};
    std::sort(link.identities.begin(), link.identities.end());
    link.rule = c.rule;
    link.reason = c.reason;
    link.id = rule_name(c.rule) + ":" + link.identities[0] + "|" + link.identities[1];
    if (state.accepted.count(pair)) {
      link.applied = true;
    } else if (state.rejected.count(pair)) {
      link.not_applied = "rejected by the user";
    } else if (c.rule == Rule::same_name) {
      link.not_applied = "a match of names only: accept it to apply it";
    } else if (bots[c.a] || bots[c.b]) {
      link.not_applied = "a bot";
    } else if (state.split.count(c.a) || state.split.count(c.b)) {
      link.not_applied = "split by the user";
    } else if (!c.fits) {
      link.not_applied = "the names do not fit together";
    } else if (joiner.two_accounts(c.a, c.b)) {
      link.not_applied = "it would join two GitLab accounts";
    } else if (joiner.rejected_between(c.a, c.b, rejected)) {
      link.not_applied = "it would join people the user told apart";
    } else {
      link.applied = true;
      joiner.join(c.a, c.b);
    }
    proposal.links.push_back(std::move(link));
  }

  std::unordered_map<std::size_t, std::size_t> person_of_root;
  for (std::size_t node = 0; node < node_count; ++node) {
    const std::size_t root = joiner.find(node);
    auto [it, added] = person_of_root.try_emplace(root, proposal.people.size());
    if (added) proposal.people.push_back({keys[node], {}, {}, false});
    Person& person = proposal.people[it->second];
    if (node < account_count) {
      person.accounts.push_back(node);
    } else {
      person.git_identities.push_back(node - account_count);
    }
    person.bot = person.bot || bots[node];
  }
  return proposal;
}

namespace {

Json account_json(const Account& account) {
  return {{"key", account_key(account)},
          {"username", account.username},
          {"name", account.name},
          {"email", account.email.empty() ? Json() : Json(account.email)},
          {"user_id", account.id ? Json(*account.id) : Json()}};
}

Json git_json(const GitIdentity& git) {
  return {{"key", git_key(git)},
          {"name", git.name},
          {"email", git.email},
          {"commits", git.commits},
          {"insertions", git.insertions},
          {"deletions", git.deletions},
          {"first_commit", git.first_commit},
          {"last_commit", git.last_commit}};
}

}  // namespace

Json identities_json(const Inputs& inputs, const Proposal& proposal, const Json& decisions) {
  std::unordered_map<std::string, Json> by_key;
  for (const Account& account : inputs.accounts) by_key.emplace(account_key(account), account_json(account));
  for (const GitIdentity& git : inputs.git_identities) by_key.emplace(git_key(git), git_json(git));
  Json proposed = Json::array();
  for (const Link& link : proposal.links) {
    Json accounts = Json::array(), gits = Json::array();
    for (const std::string& key : link.identities) {
      (key.rfind("account:", 0) == 0 ? accounts : gits).push_back(by_key.at(key));
    }
    proposed.push_back({{"id", link.id},
                        {"accounts", std::move(accounts)},
                        {"git_identities", std::move(gits)},
                        {"rule", rule_name(link.rule)},
                        {"reason", link.reason},
                        {"applied", link.applied},
                        {"not_applied", link.applied ? Json() : Json(link.not_applied)}});
  }
  Json people = Json::array();
  for (const Person& person : proposal.people) {
    Json accounts = Json::array(), gits = Json::array();
    for (std::size_t a : person.accounts) accounts.push_back(account_json(inputs.accounts[a]));
    for (std::size_t g : person.git_identities) gits.push_back(git_json(inputs.git_identities[g]));
    people.push_back({{"id", person.id}, {"accounts", std::move(accounts)}, {"git_identities", std::move(gits)},
                      {"bot", person.bot}});
  }
  return {{"proposed", std::move(proposed)}, {"people", std::move(people)}, {"decisions", decisions}};
}

}  // namespace quarvex::identities
