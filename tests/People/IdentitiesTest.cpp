#include "Quarvex/People/Identities.hpp"

#include <gtest/gtest.h>

#include <iostream>
#include <map>
#include <set>

namespace quarvex::identities {
namespace {

Account account(std::string username, std::string name, std::string email = "", std::optional<std::int64_t> id = {}) {
  return {std::move(username), id, std::move(name), std::move(email)};
}

GitIdentity git(std::string name, std::string email, std::int64_t commits = 1) {
  GitIdentity identity;
  identity.name = std::move(name);
  identity.email = std::move(email);
  identity.commits = commits;
  return identity;
}

// The person (by id) each key ended in.
std::map<std::string, std::string> person_of(const Inputs& in, const Proposal& proposal) {
  std::map<std::string, std::string> result;
  for (const Person& person : proposal.people) {
    for (std::size_t a : person.accounts) result[account_key(in.accounts[a])] = person.id;
    for (std::size_t g : person.git_identities) result[git_key(in.git_identities[g])] = person.id;
  }
  return result;
}

const Link* link_between(const Proposal& proposal, const std::string& a, const std::string& b) {
  for (const Link& link : proposal.links) {
    if (std::set<std::string>(link.identities.begin(), link.identities.end()) == std::set<std::string>{a, b}) {
      return &link;
    }
  }
  return nullptr;
}

TEST(Identities, NamesAreComparedWithoutCaseAccentsOrderOrSeparators) {
  const std::vector<std::pair<std::string, std::string>> same{
      {"Anna Lee", "anna lee"},          {"Lée, Ánna", "anna lee"},      {"anna.lee", "Anna Lee"},
      {"Anna-Maria Lee", "Lee Anna Maria"}, {"Jürgen Groß", "jurgen gross"}, {"Søren  Łukasz", "lukasz soren"}};
  for (const auto& [a, b] : same) EXPECT_EQ(normalised_name(a), normalised_name(b)) << a << " / " << b;
  EXPECT_NE(normalised_name("Anna Lee"), normalised_name("Anna Berg"));
}

TEST(Identities, GenericValuesAndBotsAreRecognised) {
  for (const char* mail : {"root@server.uni.example", "noreply@gitlab.example.org", "anna@laptop.local",
                           "anna@annas-mbp", "you@example.com", "student@(none)", "", "no-at-sign"}) {
    EXPECT_TRUE(is_generic_email(mail)) << mail;
  }
  for (const char* mail : {"anna.lee@uni.example", "12-alee@users.noreply.gitlab.uni.example", "Anna@Mail.Example"}) {
    EXPECT_FALSE(is_generic_email(mail)) << mail;
  }
  for (const char* name : {"root", "Your Name", "Administrator", "ghost"}) EXPECT_TRUE(is_generic_name(name)) << name;
  EXPECT_FALSE(is_generic_name("Anna"));
  EXPECT_TRUE(is_bot(git("renovate[bot]", "29139614+renovate[bot]@users.noreply.github.com")));
  EXPECT_TRUE(is_bot(git("GitLab CI", "project_42_bot_1f2e@noreply.gitlab.uni.example")));
  EXPECT_TRUE(is_bot(account("project_42_bot_1f2e", "Deploy token")));
  EXPECT_TRUE(is_bot(account("ghost", "Ghost User")));
  EXPECT_FALSE(is_bot(git("Tom Abbot", "abbot@uni.example")));
  EXPECT_FALSE(is_bot(account("robot_fan", "Rob Otfan")));
}

TEST(Identities, NamesFitWhenOneCanBeTheOthersShortForm) {
  for (const auto& [a, b] : std::vector<std::pair<const char*, const char*>>{
           {"anna", "Anna Lee"}, {"alee", "Anna Lee"}, {"annal", "Anna Lee"}, {"A. Lee", "Anna Lee"},
           {"Anna M. Lee", "Anna Lee"}, {"annalee", "Lee, Anna"}, {"root", "Anna Lee"}, {"", "Anna Lee"}}) {
    EXPECT_TRUE(names_fit(a, b)) << a << " / " << b;
  }
  for (const auto& [a, b] : std::vector<std::pair<const char*, const char*>>{
           {"Anna Berg", "Anna Lee"}, {"Ben Lee", "Bo Lee"}, {"bob", "Anna Lee"}, {"aberg", "Anna Lee"}}) {
    EXPECT_FALSE(names_fit(a, b)) << a << " / " << b;
  }
}

TEST(Identities, EachRuleJoinsWithItsReason) {
  Inputs in;
  in.accounts = {account("alee", "Anna Lee", "anna@mail.example", 12), account("bkim", "Bo Kim", "", 13),
                 account("cruz", "Carla Ruiz", "", 14)};
  in.git_identities = {git("Anna Lee", "ANNA@mail.example"),                    // same e-mail as the account
                       git("anna", "anna@mail.example"),                        // same e-mail again
                       git("Kim, Bo", "13-bkim@users.noreply.gitlab.uni.example"),  // no-reply address
                       git("Bo Kim", "bkim@uni.example"),                       // local part is the username
                       git("Carla Ruiz", "carla@home.example"),                 // name only
                       git("carla", "c.ruiz@corp.example")};                    // merge request e-mail
  in.merge_request_emails = {{"cruz", "c.ruiz@corp.example"}};
  const Proposal proposal = propose(in, {});
  const auto person = person_of(in, proposal);
  EXPECT_EQ(person.at("git:Anna Lee <ANNA@mail.example>"), "account:alee");
  EXPECT_EQ(person.at("git:anna <anna@mail.example>"), "account:alee");
  EXPECT_EQ(person.at("git:Kim, Bo <13-bkim@users.noreply.gitlab.uni.example>"), "account:bkim");
  EXPECT_EQ(person.at("git:Bo Kim <bkim@uni.example>"), "account:bkim");
  EXPECT_EQ(person.at("git:carla <c.ruiz@corp.example>"), "account:cruz");
  EXPECT_NE(person.at("git:Carla Ruiz <carla@home.example>"), "account:cruz");  // proposed, not applied

  const std::vector<std::tuple<std::string, std::string, Rule, bool>> expected{
      {"account:alee", "git:Anna Lee <ANNA@mail.example>", Rule::same_email, true},
      {"account:bkim", "git:Kim, Bo <13-bkim@users.noreply.gitlab.uni.example>", Rule::noreply_email, true},
      {"account:bkim", "git:Bo Kim <bkim@uni.example>", Rule::email_username, true},
      {"account:cruz", "git:carla <c.ruiz@corp.example>", Rule::merge_request_email, true},
      {"account:cruz", "git:Carla Ruiz <carla@home.example>", Rule::same_name, false}};
  for (const auto& [a, b, rule, applied] : expected) {
    const Link* link = link_between(proposal, a, b);
    ASSERT_NE(link, nullptr) << a << " / " << b;
    EXPECT_EQ(link->rule, rule) << a << " / " << b;
    EXPECT_EQ(link->applied, applied) << a << " / " << b;
    EXPECT_FALSE(link->reason.empty());
  }
}

// Every wrong link the rules could make: the two keys must stay two people, for the reason given.
TEST(Identities, NoRuleMakesTheseWrongLinks) {
  struct Case {
    const char* what;
    Inputs in;
    std::string a, b;
  };
  std::vector<Case> cases;
  cases.push_back({"two accounts with one public e-mail",
                   {{account("alee", "Anna Lee", "lee@home.example"), account("blee", "Bo Lee", "lee@home.example")},
                    {git("Anna Lee", "lee@home.example")}, {}},
                   "account:alee", "account:blee"});
  cases.push_back({"an e-mail of one account, the no-reply address of another",
                   {{account("alee", "Anna Lee", "anna@uni.example", 1), account("annal", "Anna Lee", "", 2)},
                    {git("Anna Lee", "anna@uni.example"), git("Anna Lee", "2-annal@users.noreply.gitlab.example")},
                    {}},
                   "account:alee", "account:annal"});
  cases.push_back({"a no-reply address whose id is another user's",
                   {{account("alee", "Anna Lee", "", 1)}, {git("Anna Lee", "7-alee@users.noreply.gitlab.example")}, {}},
                   "account:alee", "git:Anna Lee <7-alee@users.noreply.gitlab.example>"});
  cases.push_back({"a shared machine's e-mail under two people's names",
                   {{}, {git("Anna Lee", "pc3@lab.uni.example"), git("Bo Kim", "pc3@lab.uni.example")}, {}},
                   "git:Anna Lee <pc3@lab.uni.example>", "git:Bo Kim <pc3@lab.uni.example>"});
  cases.push_back({"one first name on two laptops",
                   {{}, {git("anna", "anna@annas-mbp.local"), git("anna", "anna@thinkpad.local")}, {}},
                   "git:anna <anna@annas-mbp.local>", "git:anna <anna@thinkpad.local>"});
  cases.push_back({"root on a server",
                   {{account("root", "Administrator")}, {git("root", "root@build.uni.example")}, {}},
                   "account:root", "git:root <root@build.uni.example>"});
  cases.push_back({"generic e-mail shared by two",
                   {{}, {git("Anna Lee", "noreply@uni.example"), git("anna", "noreply@uni.example")}, {}},
                   "git:Anna Lee <noreply@uni.example>", "git:anna <noreply@uni.example>"});
  cases.push_back({"a local part that is another person's username",
                   {{account("blee", "Bo Lee")}, {git("Ben Lee", "blee@home.example")}, {}},
                   "account:blee", "git:Ben Lee <blee@home.example>"});
  cases.push_back({"a bot whose e-mail names its token user",
                   {{account("project_42_bot_1f2e", "Deploy token")},
                    {git("Deploy token", "project_42_bot_1f2e@noreply.gitlab.example")}, {}},
                   "account:project_42_bot_1f2e", "git:Deploy token <project_42_bot_1f2e@noreply.gitlab.example>"});
  cases.push_back({"a bot beside a person on one e-mail",
                   {{}, {git("Anna Lee", "anna@uni.example"), git("release-bot", "anna@uni.example")}, {}},
                   "git:Anna Lee <anna@uni.example>", "git:release-bot <anna@uni.example>"});
  cases.push_back({"the same full name, two accounts",
                   {{account("alee", "Anna Lee"), account("alee2", "Anna Lee")}, {git("Anna Lee", "a@x.example")}, {}},
                   "account:alee", "account:alee2"});
  cases.push_back({"a name-only match",
                   {{account("alee", "Anna Lee")}, {git("Anna Lee", "anna@home.example")}, {}},
                   "account:alee", "git:Anna Lee <anna@home.example>"});
  cases.push_back({"a chain of e-mails through two accounts",
                   {{account("alee", "Anna Lee", "a@x.example"), account("bkim", "Bo Kim", "b@x.example")},
                    {git("A Kim", "a@x.example"), git("A Kim", "b@x.example")}, {}},
                   "account:alee", "account:bkim"});
  for (const Case& c : cases) {
    const Proposal proposal = propose(c.in, {});
    const auto person = person_of(c.in, proposal);
    EXPECT_NE(person.at(c.a), person.at(c.b)) << c.what;
  }
}

TEST(Identities, DecisionsAcceptRejectSplitAndMarkBots) {
  Inputs in;
  in.accounts = {account("alee", "Anna Lee", "anna@uni.example")};
  in.git_identities = {git("Anna Lee", "anna@uni.example"), git("Anna Lee", "anna@home.example"),
                       git("anna", "anna@uni.example"), git("CI Runner", "ci-runner@uni.example")};
  const std::string uni = "git:Anna Lee <anna@uni.example>", home = "git:Anna Lee <anna@home.example>",
                    short_name = "git:anna <anna@uni.example>", runner = "git:CI Runner <ci-runner@uni.example>";

  auto person = person_of(in, propose(in, {{"accept", {"account:alee", home}}}));
  EXPECT_EQ(person.at(home), "account:alee");
  EXPECT_TRUE(link_between(propose(in, {{"accept", {"account:alee", home}}}), "account:alee", home)->applied);

  // Told apart: no other link brings them together again, not even through a shared e-mail.
  const Proposal rejected = propose(in, {{"reject", {"account:alee", uni}}});
  person = person_of(in, rejected);
  EXPECT_NE(person.at(uni), "account:alee");
  EXPECT_EQ(person.at(short_name), "account:alee");
  EXPECT_EQ(link_between(rejected, "account:alee", uni)->not_applied, "rejected by the user");
  EXPECT_FALSE(link_between(rejected, uni, short_name)->applied);

  person = person_of(in, propose(in, {{"split", {short_name}}}));
  EXPECT_NE(person.at(short_name), "account:alee");
  EXPECT_EQ(person.at(uni), "account:alee");

  // A later decision over an earlier one on the same pair.
  person = person_of(in, propose(in, {{"accept", {"account:alee", home}}, {"reject", {home, "account:alee"}}}));
  EXPECT_NE(person.at(home), "account:alee");

  const Proposal bots = propose(in, {{"bot", {runner}, true}, {"bot", {uni}, true}, {"bot", {uni}, false}});
  for (const Person& p : bots.people) {
    const bool is_runner = p.git_identities.size() == 1 && git_key(in.git_identities[p.git_identities[0]]) == runner;
    EXPECT_EQ(p.bot, is_runner) << p.id;
  }
}

TEST(Identities, PayloadNamesEachLinkAndPerson) {
  Inputs in;
  in.accounts = {account("alee", "Anna Lee", "anna@uni.example", 12)};
  in.git_identities = {git("Anna Lee", "anna@uni.example", 5)};
  const Json decisions = Json::array({{{"action", "bot"}, {"identities", {"git:x <y@z>"}}}});
  const Json payload = identities_json(in, propose(in, {}), decisions);
  ASSERT_EQ(payload["proposed"].size(), 1u);
  const Json& link = payload["proposed"][0];
  EXPECT_EQ(link["rule"], "same_email");
  EXPECT_EQ(link["applied"], true);
  EXPECT_EQ(link["accounts"][0]["username"], "alee");
  EXPECT_EQ(link["git_identities"][0]["commits"], 5);
  EXPECT_EQ(link["id"], "same_email:account:alee|git:Anna Lee <anna@uni.example>");
  ASSERT_EQ(payload["people"].size(), 1u);
  EXPECT_EQ(payload["people"][0]["id"], "account:alee");
  EXPECT_EQ(payload["decisions"], decisions);
}

// ---- a history with known truth ----

// A small fixed random source, the same on every machine.
class Dice {
 public:
  std::uint32_t next() {
    state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<std::uint32_t>(state_ >> 33);
  }
  std::size_t below(std::size_t n) { return next() % n; }
  bool chance(int percent) { return below(100) < static_cast<std::size_t>(percent); }

 private:
  std::uint64_t state_ = 20240506;
};

struct History {
  Inputs in;
  std::map<std::string, std::string> truth;  // key → the person it belongs to
};

void add_git(History& h, const std::string& person, GitIdentity identity) {
  const std::string key = git_key(identity);
  if (h.truth.count(key)) return;
  h.truth[key] = person;
  h.in.git_identities.push_back(std::move(identity));
}

std::string lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// 64 members and 12 outside contributors, each with the spellings people really commit under;
// first names repeat (there are fewer of them than people), some machines are shared.
History history_with_truth() {
  const std::vector<std::string> firsts{"Anna", "Bo", "Carla", "David", "Emre", "Fatima", "Goran", "Hana",
                                        "Ivan", "Julia", "Karim", "Lena", "Marco", "Nora", "Omar", "Petra"};
  const std::vector<std::string> lasts{"Lee",    "Kim",    "Ruiz",  "Novak",  "Schmidt", "Rossi",  "Yilmaz",
                                       "Berg",   "Dubois", "Horvat", "Silva", "Nowak",   "Jensen", "Costa",
                                       "Moreau", "Weber",  "Tanaka", "Müller", "Öztürk",  "Łukasik"};
  const std::vector<std::string> plain_lasts{"Lee",    "Kim",    "Ruiz",  "Novak",  "Schmidt", "Rossi",  "Yilmaz",
                                             "Berg",   "Dubois", "Horvat", "Silva", "Nowak",   "Jensen", "Costa",
                                             "Moreau", "Weber",  "Tanaka", "Muller", "Ozturk",  "Lukasik"};
  Dice dice;
  History h;
  for (std::size_t i = 0; i < 64; ++i) {
    const std::string first = firsts[i % firsts.size()];
    const std::size_t l = (i * 7 + i / firsts.size()) % lasts.size();
    const std::string last = lasts[l], plain_last = lower(plain_lasts[l]);
    const std::string full = first + " " + last, f = lower(first);
    const std::string person = "member" + std::to_string(i);
    const std::string username = i % 3 == 0 ? f + "." + plain_last : i % 3 == 1 ? f.substr(0, 1) + plain_last : f + plain_last;
    const std::int64_t id = 100 + static_cast<std::int64_t>(i);
    const std::string personal = f + "." + plain_last + std::to_string(i) + "@mail.example";
    const bool public_personal = dice.chance(40);
    h.in.accounts.push_back(account(username, full, public_personal ? personal : "", id));
    h.truth["account:" + username] = person;
    const std::string work = username + "@uni.example";
    add_git(h, person, git(full, work, 20));
    if (dice.chance(60)) add_git(h, person, git(f, work, 3));                       // a machine without user.name set right
    if (dice.chance(50)) add_git(h, person, git(plain_last + ", " + first, std::to_string(id) + "-" + username +
                                                                             "@users.noreply.gitlab.uni.example", 4));
    if (public_personal && dice.chance(70)) add_git(h, person, git(full, personal, 2));
    // A private address the account does not show: only the name tells, so it stays apart (a cost
    // to recall by design, as is the laptop's own address below).
    if (i % 9 == 4) add_git(h, person, git(full, personal, 2));
    if (dice.chance(30)) add_git(h, person, git(username, work, 1));
    if (i % 9 == 7) add_git(h, person, git(f, f + "@" + username + "-laptop.local", 1));  // a laptop's own address
  }
  // Outside contributors: no account, a name and a nickname on one address.
  for (std::size_t i = 0; i < 12; ++i) {
    const std::string person = "outsider" + std::to_string(i);
    const std::string name = firsts[(i * 5) % firsts.size()] + " Extern" + std::to_string(i);
    const std::string mail = "dev" + std::to_string(i) + "@corp" + std::to_string(i % 3) + ".example";
    add_git(h, person, git(name, mail, 2));
    add_git(h, person, git(lower(firsts[(i * 5) % firsts.size()]), mail, 1));
  }
  // Shared machines, generic names and bots: each a person of its own in the truth.
  const std::vector<GitIdentity> loners{
      git("root", "root@build.uni.example"),          git("Student", "student@lab-pc1.uni.example"),
      git("Anna Lee", "pc3@lab.uni.example"),         git("Bo Kim", "pc3@lab.uni.example"),
      git("renovate[bot]", "bot@renovate.example"),   git("GitLab CI", "project_42_bot_1f2e@noreply.gitlab.uni.example"),
      git("Your Name", "you@example.com"),            git("ubuntu", "ubuntu@ip-10-0-0-1"),
      git("release-bot", "release-bot@uni.example"),  git("Administrator", "admin@uni.example")};
  for (std::size_t i = 0; i < loners.size(); ++i) add_git(h, "loner" + std::to_string(i), loners[i]);
  h.in.accounts.push_back(account("project_42_bot_1f2e", "GitLab CI", "", 9000));
  h.truth["account:project_42_bot_1f2e"] = "bot-account";
  h.in.accounts.push_back(account("root", "Administrator", "admin@uni.example", 1));
  h.truth["account:root"] = "root-account";
  return h;
}

std::int64_t pairs(std::int64_t n) { return n * (n - 1) / 2; }

TEST(Identities, AppliedLinksOfAKnownHistoryArePreciseAndFindMostPairs) {
  const History h = history_with_truth();
  ASSERT_GE(h.in.git_identities.size(), 150u);
  std::set<std::string> people;
  for (const auto& [key, person] : h.truth) people.insert(person);
  ASSERT_GE(people.size(), 60u);

  const auto found = person_of(h.in, propose(h.in, {}));
  std::map<std::string, std::int64_t> found_sizes, true_sizes;
  std::map<std::pair<std::string, std::string>, std::int64_t> both;
  for (const auto& [key, person] : h.truth) {
    ++found_sizes[found.at(key)];
    ++true_sizes[person];
    ++both[{found.at(key), person}];
  }
  std::int64_t found_pairs = 0, true_pairs = 0, right_pairs = 0;
  for (const auto& [_, n] : found_sizes) found_pairs += pairs(n);
  for (const auto& [_, n] : true_sizes) true_pairs += pairs(n);
  for (const auto& [_, n] : both) right_pairs += pairs(n);
  const double precision = static_cast<double>(right_pairs) / static_cast<double>(found_pairs);
  const double recall = static_cast<double>(right_pairs) / static_cast<double>(true_pairs);
  EXPECT_GE(precision, 0.99) << right_pairs << " of " << found_pairs;
  EXPECT_GE(recall, 0.9) << right_pairs << " of " << true_pairs;
  for (const auto& [key, person] : h.truth) {
    if (precision < 0.99 || recall < 0.9) std::cout << person << " -> " << found.at(key) << "  " << key << "\n";
  }
  std::cout << "precision " << precision << ", recall " << recall << " over " << h.in.git_identities.size()
            << " git identities and " << people.size() << " people\n";
}

}  // namespace
}  // namespace quarvex::identities
