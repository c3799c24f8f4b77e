#pragma once
// The people as a .mailmap, and joins read from a .mailmap or a CSV (git_name, git_email, username).
#include <string>
#include <string_view>

#include "Quarvex/People/Identities.hpp"
#include "Quarvex/Utils/Json.hpp"

namespace quarvex::identities {

// One line per git identity that is not its person's own name and e-mail: "Name <mail> Other <other>".
// The person's name is its account's; its e-mail the account's public one, else that of its
// identity with most commits. Bots and people of one git identity give no line.
std::string mailmap_of(const Inputs& inputs, const Proposal& proposal);

// The accept decisions a .mailmap or CSV text stands for, against the identities known now
// (e-mails without regard to case): {"decisions": [...], "unmatched": [lines that named none]}.
// A CSV is told by its first line "git_name,git_email,username" (the header may be left out when
// every line has three fields and no "<").
Json decisions_from_text(const Inputs& inputs, std::string_view text);

}  // namespace quarvex::identities
