#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "Quarvex/EventLog/EventLogIssues.hpp"
#include "Quarvex/EventLog/EventLogShape.hpp"
#include "Quarvex/EventLog/RecordShape.hpp"
#include "Quarvex/Utils/JsonReader.hpp"

namespace quarvex {
namespace {

using quarvex::to_json;  // found by nlohmann for the records below

// A record as the event log's records are written, before and after one field is added to it.
namespace key {
inline constexpr std::string_view id = "_id";
inline constexpr std::string_view added = "_added";
inline constexpr std::string_view name = "_name";
}  // namespace key

struct Before {
  std::int64_t id = 7;
  std::string name = "seven";
  static constexpr auto fields() { return std::tuple{field(key::id, &Before::id), field(key::name, &Before::name)}; }
};

struct After {
  std::int64_t id = 7;
  std::int64_t added = 3;
  std::string name = "seven";
  static constexpr auto fields() {
    return std::tuple{field(key::id, &After::id), field(key::added, &After::added), field(key::name, &After::name)};
  }
};

static_assert(!has_field<Before>(key::added) && has_field<After>(key::added));
static_assert(field_index<After>(key::added) == 1 && field_index<After>(key::name) == 2 &&
              field_index<After>("_other") == 3);

std::vector<std::string> member_names(const JsonShape& shape) {
  std::vector<std::string> names;
  for (const auto& member : shape.members) names.push_back(member.name);
  return names;
}

// One field added to a record is written, read back and kept by its readers' shape at once.
TEST(RecordShape, AFieldAddedToARecordIsWrittenReadAndKept) {
  const Json written = After{};
  EXPECT_EQ(written.dump(), R"({"_id":7,"_added":3,"_name":"seven"})");
  EXPECT_TRUE(matches_fields<After>(written));          // a stored record is reused on re-mining
  EXPECT_FALSE(matches_fields<After>(Json(Before{})));  // one from before it is not: no later field
  EXPECT_FALSE(matches_fields<Before>(written));

  // A reader declares the key it reads; its shape keeps that member and drops the others.
  constexpr std::array reads{record_key<After>(key::added)};
  const JsonShape shape = record_shape<After>(reads);
  EXPECT_EQ(member_names(shape), std::vector<std::string>{"_added"});
  EXPECT_EQ(JsonReader::parse(written.dump(), shape).dump(), R"({"_added":3})");
}

TEST(RecordShape, MembersFollowTheRecordAndRepeatedKeysMerge) {
  const JsonShape id_only{{{"_x", {}}}};
  const JsonShape shape = record_shape<After>({{key::name}, {key::id, id_only}, {key::id, JsonShape{{{"_y", {}}}}}});
  EXPECT_EQ(member_names(shape), (std::vector<std::string>{"_id", "_name"}));
  EXPECT_EQ(member_names(shape.members[0].shape), (std::vector<std::string>{"_x", "_y"}));
  // Kept whole by one reader: kept whole.
  EXPECT_TRUE(merged_shapes(id_only, JsonShape{}).members.empty());
  EXPECT_THROW(record_shape<Before>({{key::added}}), std::logic_error);
}

// The analysis keeps every member its issue reader reads; a reader's key its shape dropped would
// fail in the user's log as a missing value.
TEST(RecordShape, TheAnalysisShapeKeepsWhatItsIssueReaderReads) {
  const JsonShape* issues = nullptr;
  for (const auto& member : event_log_shape().members) {
    if (member.name == log_keys::project::issues) issues = &member.shape;
  }
  ASSERT_NE(issues, nullptr);
  ASSERT_EQ(member_names(*issues), (std::vector<std::string>{"_general_info", "_issue_notes"}));
  std::vector<std::string> fields(EventLogIssues::kFieldKeys.begin(), EventLogIssues::kFieldKeys.end());
  EXPECT_EQ(member_names(issues->members[0].shape), fields);
  EXPECT_EQ(member_names(issues->members[1].shape), (std::vector<std::string>{"_content", "_timestamp", "_activity"}));
}

}  // namespace
}  // namespace quarvex
