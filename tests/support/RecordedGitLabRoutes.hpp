#pragma once
// The route table of RecordedGitLab: what each replay project serves, and the server's own routes.
#include <vector>

#include "support/RecordedGitLab.hpp"

namespace quarvex::test_support {

// A list as GitLab sends one page that holds it all.
ServedAnswer one_page(const Json& items);
ServedAnswer json_answer(const Json& value);

std::vector<ReplayProject> replay_table(const Recordings& r);
// Groups with their projects' listing (below api/v4/).
std::vector<Route> server_table();

}  // namespace quarvex::test_support
