#pragma once
// A copy of the mined event logs in which every person is a pseudonym, for passing on; the stored
// logs stay as mined.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "Quarvex/EventLog/Pseudonyms.hpp"

namespace quarvex {

// Below `target`: json/, csv/ and xes/ with each project's logs of `event_logs` (the
// Event_Logs folder), and any other subfolder's .json or .jsonocel file of the same base name (an
// object-centric log) read as JSON. Each project's people are learned from its JSON log. Returns the files written.
std::vector<std::filesystem::path> write_pseudonymised_copy(const std::filesystem::path& event_logs,
                                                            const std::filesystem::path& target,
                                                            const std::string& key);

// One file's text, by its kind. The CSV log's actors are people whether learned or not.
std::string pseudonymised_csv_log(std::string_view text, const Pseudonyms& names);
std::string pseudonymised_xes_log(std::string_view text, const Pseudonyms& names);

}  // namespace quarvex
