// The identity proposals of a large project: 300 accounts and 1,000 git identities (name
// variants, shared and personal e-mails, no-reply addresses, laptops, bots). Prints the best of
// five runs of propose() over the target of one second (below 1 meets it).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

#include "Quarvex/People/Identities.hpp"

namespace {

using namespace quarvex::identities;

Inputs large_project() {
  const char* firsts[] = {"Anna", "Bo", "Carla", "David", "Emre", "Fatima", "Goran", "Hana", "Ivan", "Julia",
                          "Karim", "Lena", "Marco", "Nora", "Omar", "Petra", "Quinn", "Rosa", "Sven", "Tara"};
  Inputs in;
  for (int i = 0; i < 300; ++i) {
    const std::string first = firsts[i % 20], last = "Family" + std::to_string(i / 20) + "x" + std::to_string(i % 7);
    const std::string username = "u" + std::to_string(i) + first;
    in.accounts.push_back({username, 1000 + i, first + " " + last, i % 3 == 0 ? username + "@mail.example" : ""});
  }
  for (int g = 0; in.git_identities.size() < 1000; ++g) {
    const Account& a = in.accounts[static_cast<std::size_t>(g % 300)];
    const std::string first = a.name.substr(0, a.name.find(' '));
    GitIdentity id;
    id.commits = 1 + g % 17;
    switch (g / 300) {
      case 0: id.name = a.name; id.email = a.username + "@uni.example"; break;
      case 1: id.name = first; id.email = a.username + "@uni.example"; break;
      case 2: id.name = a.name; id.email = std::to_string(*a.id) + "-" + a.username + "@users.noreply.gitlab.example"; break;
      default:
        id.name = g % 10 == 0 ? "bot" + std::to_string(g) + "[bot]" : first;
        id.email = first + "@laptop" + std::to_string(g) + ".local";
    }
    in.git_identities.push_back(std::move(id));
  }
  return in;
}

}  // namespace

int main() {
  const Inputs in = large_project();
  double best = 1e9;
  std::size_t people = 0;
  for (int run = 0; run < 5; ++run) {
    const auto start = std::chrono::steady_clock::now();
    const Proposal proposal = propose(in, {});
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    people = proposal.people.size();
  }
  std::printf("identities: %.3f (target <= 1: proposals over one second) %zu accounts, %zu git identities, %zu people, %.3f s\n",
              best / 1.0, in.accounts.size(), in.git_identities.size(), people, best);
  return 0;
}
