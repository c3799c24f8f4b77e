#include <gtest/gtest.h>

#include "Quarvex/EventLog/EventLogIssues.hpp"
#include "support/ErrorText.hpp"

namespace quarvex {
namespace {

using test_support::error_of;
using Field = EventLogIssues::Field;

// Whatever the issue looks like, a field reads as the plain lookup reads it: the same value, or
// the same failure.
TEST(EventLogIssues, AFieldReadsAsThePlainLookupReadsIt) {
  const Json issues = Json::array({
      {{"_general_info",
        {{"_title", "kept in any order"},
         {"_assigne", "No assigne"},
         {"_description", nullptr},
         {"_creation_time", "2024-01-01 00:00:00.000"}}},
       {"_issue_notes", Json::array()}},
      {{"_issue_notes", Json::array()}},  // no general info
      {{"_general_info", "a text"}},      // general info that is no object
      Json::array({1, 2}),                // an issue that is no object
  });
  const EventLogIssues list(issues);
  ASSERT_EQ(list.size(), issues.size());
  const std::pair<Field, const char*> fields[] = {{Field::assignee, "_assigne"},
                                                  {Field::description, "_description"},
                                                  {Field::creation_time, "_creation_time"},
                                                  {Field::closing_time, "_closing_time"}};
  std::size_t i = 0;
  for (const auto& issue : list) {
    const Json& stored = issues[i++];
    for (const auto& [field, key] : fields) {
      std::string expected = error_of([&] { stored.at("_general_info").at(key); });
      if (expected == "(no error)") {
        EXPECT_EQ(&issue.field(field), &stored.at("_general_info").at(key)) << i << key;
      } else {
        EXPECT_EQ(error_of([&] { issue.field(field); }), expected) << i << key;
      }
    }
    EXPECT_EQ(error_of([&] { issue.notes(); }), error_of([&] { stored.at("_issue_notes"); })) << i;
  }
}

TEST(EventLogIssues, AStoredTextFailsAsACopyWould) {
  EXPECT_EQ(stored_text(Json("text")), "text");
  for (const Json& value : {Json(3), Json(nullptr), Json::array()}) {
    EXPECT_EQ(error_of([&] { stored_text(value); }), error_of([&] { value.get<std::string>(); }));
  }
}

}  // namespace
}  // namespace quarvex
