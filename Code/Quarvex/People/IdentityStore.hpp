#pragma once
// The user's decisions about who is who, kept in AnalysisResults/identities.json per server and
// project or group, in a file only the user can read (0600), replaced whole on each change.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "Quarvex/People/Identities.hpp"
#include "Quarvex/Utils/Json.hpp"

namespace quarvex::identities {

// Whose decisions: "project" or "group", with its id, on one server.
struct DecisionScope {
  std::string server;
  std::string kind;
  std::int64_t id = 0;
};

// A decision as the page or a script line sends it, in its stored form: {"action", "identities",
// and "bot" for a bot mark}. Accepts the identities as "identities" (a list), "identity" (one) or
// as "id" (a proposed link's id). Throws CommandError naming what is wrong.
Json checked_decision(const Json& decision);
std::vector<Decision> decisions_of(const Json& stored);

class IdentityStore {
 public:
  explicit IdentityStore(std::filesystem::path file) : file_(std::move(file)) {}

  // The stored decisions of `scope` in the order made; none when the file does not exist.
  Json decisions(const DecisionScope& scope) const;
  // Adds checked decisions at the end of the scope's list and writes the file.
  void add(const DecisionScope& scope, const Json& checked_decisions);

 private:
  Json read_file() const;
  std::filesystem::path file_;
};

}  // namespace quarvex::identities
