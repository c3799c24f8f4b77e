#pragma once
// What the GitLab analysis reads of an event log.
#include "Quarvex/Utils/JsonReader.hpp"

namespace quarvex {

// Every top-level member named here must be in the log. The rest (titles, labels, note ids, keys
// of newer versions) is checked as JSON but not kept, which roughly halves the memory a large log
// takes. The issues' part is what EventLogIssues reads; a project-level key the analysis starts
// to read must be named here.
const JsonShape& event_log_shape();

}  // namespace quarvex
