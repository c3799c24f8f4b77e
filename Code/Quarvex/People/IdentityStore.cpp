#include "Quarvex/People/IdentityStore.hpp"

#include <algorithm>

#include "Quarvex/Utils/AtomicFile.hpp"
#include "Quarvex/Utils/Errors.hpp"
#include "Quarvex/Utils/JsonInput.hpp"
#include "Quarvex/Utils/TextFile.hpp"

namespace quarvex::identities {
namespace {

constexpr const char* kScopes = "scopes";

bool is_identity_key(const Json& key) {
  if (!key.is_string()) return false;
  const std::string text = key.get<std::string>();
  return (text.rfind("account:", 0) == 0 && text.size() > 8) || (text.rfind("git:", 0) == 0 && text.size() > 4);
}

// "rule:KEY|KEY" as identities_json names a link.
Json keys_of_link_id(const std::string& id) {
  const std::size_t colon = id.find(':');
  const std::size_t bar = id.find('|');
  if (colon == std::string::npos || bar == std::string::npos || bar < colon) {
    throw CommandError("decide_identity: \"" + id + "\" is no proposed link's id");
  }
  return Json::array({id.substr(colon + 1, bar - colon - 1), id.substr(bar + 1)});
}

bool same_scope(const Json& entry, const DecisionScope& scope) {
  return entry.is_object() && entry.value("server", "") == scope.server && entry.value("kind", "") == scope.kind &&
         entry.value("id", std::int64_t{0}) == scope.id;
}

}  // namespace

Json checked_decision(const Json& decision) {
  if (!decision.is_object()) throw CommandError("decide_identity: a decision is an object with an \"action\"");
  const std::string action = decision.contains("action") && decision["action"].is_string()
                                 ? decision["action"].get<std::string>()
                                 : "";
  if (action != "accept" && action != "reject" && action != "split" && action != "bot") {
    throw CommandError("decide_identity: the action must be accept, reject, split or bot");
  }
  Json keys;
  if (decision.contains("identities")) {
    keys = decision["identities"];
  } else if (decision.contains("identity")) {
    keys = Json::array({decision["identity"]});
  } else if (decision.contains("id") && decision["id"].is_string()) {
    keys = keys_of_link_id(decision["id"].get<std::string>());
  }
  if (!keys.is_array() || keys.empty() || !std::all_of(keys.begin(), keys.end(), is_identity_key)) {
    throw CommandError("decide_identity: name the identities as \"account:USERNAME\" or \"git:NAME <E-MAIL>\"");
  }
  const bool pair = action == "accept" || action == "reject";
  if (pair ? keys.size() < 2 : keys.size() != 1) {
    throw CommandError("decide_identity: " + action + (pair ? " names two identities or more" : " names one identity"));
  }
  Json stored = {{"action", action}, {"identities", keys}};
  if (action == "bot") {
    const bool bot = !decision.contains("bot") || (decision["bot"].is_boolean() && decision["bot"].get<bool>());
    stored["bot"] = bot;
  }
  return stored;
}

std::vector<Decision> decisions_of(const Json& stored) {
  std::vector<Decision> decisions;
  if (!stored.is_array()) return decisions;
  for (const Json& entry : stored) {
    Decision decision;
    decision.action = entry.value("action", "");
    const Json keys = entry.value("identities", Json::array());
    for (const Json& key : keys) {
      if (key.is_string()) decision.identities.push_back(key.get<std::string>());
    }
    decision.bot = entry.value("bot", true);
    decisions.push_back(std::move(decision));
  }
  return decisions;
}

Json IdentityStore::read_file() const {
  const auto text = read_whole_file(file_);
  if (!text) return {{kScopes, Json::array()}};
  Json content = parse_json_input(*text, file_.string());
  if (!content.is_object() || !content.contains(kScopes) || !content[kScopes].is_array()) {
    throw QuarvexError("The decisions about people in " + file_.string() + " are not a list of scopes");
  }
  return content;
}

Json IdentityStore::decisions(const DecisionScope& scope) const {
  const Json content = read_file();
  for (const Json& entry : content[kScopes]) {
    if (same_scope(entry, scope)) return entry.value("decisions", Json::array());
  }
  return Json::array();
}

void IdentityStore::add(const DecisionScope& scope, const Json& checked_decisions) {
  Json content = read_file();
  Json* list = nullptr;
  for (Json& entry : content[kScopes]) {
    if (same_scope(entry, scope)) list = &entry["decisions"];
  }
  if (!list) {
    content[kScopes].push_back(
        {{"server", scope.server}, {"kind", scope.kind}, {"id", scope.id}, {"decisions", Json::array()}});
    list = &content[kScopes].back()["decisions"];
  }
  for (const Json& decision : checked_decisions) list->push_back(decision);
  std::filesystem::create_directories(file_.parent_path().empty() ? "." : file_.parent_path());
  write_private_file_atomically(file_, content.dump(4) + "\n");
}

}  // namespace quarvex::identities
