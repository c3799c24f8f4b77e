#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Quarvex/EventLog/csvCreator.hpp"
#include "Quarvex/Miners/GitLabCollectors/IssueLabelEventCollector.hpp"
#include "Quarvex/Miners/StoredIssues.hpp"
#include "Quarvex/Utils/Errors.hpp"

namespace quarvex {
namespace {

// A label event as gitlab.kitware.com sent it (resource_label_event.kitware), with the label,
// the user and the action as given.
Json kitware_event(const std::string& action, Json label, Json user) {
  return {{"action", action},
          {"created_at", "2019-07-17T09:53:48.937-04:00"},
          {"id", 10945},
          {"label", std::move(label)},
          {"resource_id", 69328},
          {"resource_type", "Issue"},
          {"user", std::move(user)}};
}

const Json kDocLabel = {{"color", "#5843AD"},
                        {"description", "Documentation issues"},
                        {"id", 1720},
                        {"name", "area:doc"},
                        {"text_color", "#FFFFFF"}};
const Json kBradKing = {{"id", 10}, {"name", "Brad King"}, {"state", "active"}, {"username", "brad.king"}};

std::string shown(const GlLabelEvent& event) {
  return event.label_name() + "|" + (event.label_id() ? std::to_string(*event.label_id()) : "no id") + "|" +
         event.author() + "|" + event.action();
}

TEST(LabelAdditions, KeepDeletedLabelsAndGhostUsersAndLeaveOutRemovals) {
  const Json events = {kitware_event("add", kDocLabel, kBradKing), kitware_event("add", kDocLabel, nullptr),
                       kitware_event("add", nullptr, kBradKing), kitware_event("remove", kDocLabel, kBradKing),
                       kitware_event("remove", nullptr, nullptr)};
  auto additions = label_additions(events, "the label events of issue 7");
  std::vector<std::string> records;
  for (const GlLabelEvent& event : additions) records.push_back(shown(event));
  EXPECT_EQ(records, (std::vector<std::string>{"area:doc|1720|Brad King|add", "area:doc|1720|Ghost User|add",
                                               "(deleted label)|no id|Brad King|add"}));
  const std::string at = "2019-07-17 13:53:48.937";
  // The activity log's rows are read off the stored issue.
  GlIssue issue(7);
  issue.set_issue_label_events(additions);
  EXPECT_EQ(CsvCreator::rows_of_lines(issue_entry(issue).csv_lines),
            (std::vector<ActivityRow>{{7, "area:doc", at, "Brad King"},
                                      {7, "area:doc", at, "Ghost User"},
                                      {7, "(deleted label)", at, "Brad King"}}));
}

TEST(LabelAdditions, AMissingUserOrLabelStillFailsNamingIt) {
  Json without_user = kitware_event("add", kDocLabel, kBradKing);
  without_user.erase("user");
  Json without_label = kitware_event("add", kDocLabel, kBradKing);
  without_label.erase("label");
  for (const auto& [event, field] : {std::pair{without_user, "user"}, std::pair{without_label, "label"}}) {
    try {
      label_additions(Json::array({event}), "the label events of issue 7");
      ADD_FAILURE() << "no error without " << field;
    } catch (const GitLabError& e) {
      EXPECT_EQ(e.what(), "the label events of issue 7: field \"" + std::string(field) + "\" is missing");
    }
  }
}

}  // namespace
}  // namespace quarvex
