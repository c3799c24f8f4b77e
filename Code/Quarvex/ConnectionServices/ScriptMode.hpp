#pragma once
#include <istream>
#include <ostream>

#include "Quarvex/ConnectionServices/CommandRegistry.hpp"

namespace quarvex {

// Runs one command per non-empty line, each a JSON array ["name", arg1, ...]. Callbacks go to
// `out` as one JSON array line each; the first failure is written to `err` as
// "error: NAME: MESSAGE" and ends the run. Returns the process exit status (0 or 1).
int run_script(const CommandRegistry& registry, std::istream& in, std::ostream& out, std::ostream& err);

}  // namespace quarvex
