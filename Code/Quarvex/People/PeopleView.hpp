#pragma once
// One row per person: what their accounts did in the issues and their git identities in the
// clone, with the accounts and git names behind the row. Pure over the gathered values.
#include <map>
#include <string>

#include "Quarvex/People/Identities.hpp"
#include "Quarvex/People/IdentitySources.hpp"
#include "Quarvex/Utils/Json.hpp"

namespace quarvex::identities {

// Surviving rows per git identity key, from a gitinspector report's blame list (none without one).
std::map<std::string, std::int64_t> blame_rows(const Json& report);

// callbackPeople's payload: {people: rows with an account, unlinked: rows of git identities no
// account joined, bots: who was left out}. `blame` empty: blame_share is null.
Json people_json(const Inputs& inputs, const Proposal& proposal, const std::map<std::string, AccountActivity>& activity,
                 const std::map<std::string, std::int64_t>& blame);

}  // namespace quarvex::identities
