#include <gtest/gtest.h>

#include <utility>

#include "Quarvex/Analysers/DurationText.hpp"

namespace quarvex {

TEST(DurationText, MakeTimeStringGivesOnlyTheLargestUnit) {
  const std::pair<double, const char*> table[] = {
      {0, "~ 1 second"},       {0.3, "0 second(s)"},    {0.5, "0 second(s)"},  {1.5, "2 second(s)"},
      {2.5, "2 second(s)"},    {59.5, "60 second(s)"},  {60, "1.0 minute(s)"}, {3599.9, "59.0 minute(s)"},
      {3600, "1.0 hour(s)"},   {86399, "23.0 hour(s)"}, {86400, "1.0 day(s)"}, {1000000, "11.0 day(s)"},
      {-5, "-1.0 day(s)"},     {169200, "1.0 day(s)"},  {12, "12 second(s)"},  {259200.4, "3.0 day(s)"},
      {0.0004, "0 second(s)"}, {-0.0, "~ 1 second"},
  };
  for (const auto& [seconds, text] : table) {
    EXPECT_EQ(duration_text(seconds), text) << seconds;
  }
}
}  // namespace quarvex
