#pragma once
// What the people commands do, over gathered sources: the proposals with the stored decisions,
// a new decision, the people view, and the exchange with .mailmap and CSV texts.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "Quarvex/People/IdentityStore.hpp"
#include "Quarvex/Utils/Json.hpp"

namespace quarvex::identities {

struct PeopleSources {
  Json event_log;                          // as event_log_shape keeps it
  std::vector<std::string> clone_folders;  // the git and wiki clones chosen; none: accounts only
  std::optional<Json> blame_report;        // the git clone's last gitinspector report
};

class PeopleDesk {
 public:
  explicit PeopleDesk(std::filesystem::path store_file) : store_(std::move(store_file)) {}

  // callbackIdentities' payload.
  Json identities(const DecisionScope& scope, const PeopleSources& sources) const;
  // Stores the checked decision, then the payload again.
  Json decide(const DecisionScope& scope, const PeopleSources& sources, const Json& decision);
  // callbackPeople's payload.
  Json people(const DecisionScope& scope, const PeopleSources& sources) const;
  // {"mailmap": TEXT, "csv": TEXT} of the people as they stand.
  Json exported(const DecisionScope& scope, const PeopleSources& sources) const;
  // Stores the accepts a .mailmap or CSV text stands for; the payload with "unmatched" lines.
  Json imported(const DecisionScope& scope, const PeopleSources& sources, const std::string& text);

 private:
  IdentityStore store_;
};

}  // namespace quarvex::identities
