// The shared event-log file name: today's names where they fit, never a cut path, never a file
// name the system refuses.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Quarvex/EventLog/EventLogName.hpp"
#include "Quarvex/Utils/AtomicFile.hpp"
#include "support/TempDir.hpp"

namespace quarvex {
namespace {

using namespace std::string_literals;

std::string repeated(const std::string& text, std::size_t times) {
  std::string out;
  for (std::size_t i = 0; i < times; ++i) out += text;
  return out;
}

bool valid_utf8_end(const std::string& text) {
  // A cut inside a sequence leaves a lead byte or too few continuation bytes at the end.
  std::size_t i = text.size();
  std::size_t continuation = 0;
  while (i > 0 && (static_cast<unsigned char>(text[i - 1]) & 0xC0) == 0x80) --i, ++continuation;
  if (i == 0) return continuation == 0;
  const auto lead = static_cast<unsigned char>(text[i - 1]);
  const std::size_t expected = lead < 0x80 ? 0 : lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : 1;
  return expected == continuation;
}

const std::string kCjk80 = repeated("\u6f22", 80);  // 240 bytes

TEST(EventLogName, NamesThatFitKeepTodaysFormAndControlCharactersAreDropped) {
  const std::string fits_exactly(kMaxEventLogBaseBytes - kEventLogPrefix.size() - 3, 'a');
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"Team Board", "Event_Logs_Team Board_42"},
      {"", "Event_Logs__42"},
      {fits_exactly, "Event_Logs_" + fits_exactly + "_42"},
      {"Team\0A"s, "Event_Logs_TeamA_42"},
      {"Team\0"s, "Event_Logs_Team_42"},
      {"a\tb\nc\rd\037e\177f", "Event_Logs_abcdef_42"},
      {"x\u0085y\u009fz\u00a0", "Event_Logs_xyz\u00a0_42"},  // C1 dropped, NBSP kept
      {"a/\0/b"s, "Event_Logs_a__b_42"},
  };
  for (const auto& [name, expected] : cases) {
    SCOPED_TRACE(name);
    EXPECT_EQ(event_log_base_name(name, 42), expected);
  }
}

TEST(EventLogName, LongNamesAreCutAtACharacterAndKeepTheIdAndAHashOfTheName) {
  const std::vector<std::string> names = {kCjk80, std::string(300, 'a'), repeated("\U0001F600", 60), "x" + kCjk80,
                                          std::string(kMaxEventLogBaseBytes, 'a') + "\u00e9"};
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    const std::string base = event_log_base_name(name, 9223372036854775807);
    EXPECT_LE(base.size(), kMaxEventLogBaseBytes);
    EXPECT_TRUE(base.starts_with("Event_Logs_"));
    EXPECT_TRUE(base.ends_with("_9223372036854775807"));
    const std::string named = base.substr(0, base.rfind('~'));
    EXPECT_TRUE(valid_utf8_end(named)) << base;
    EXPECT_EQ(base.substr(base.rfind('~')).size(), 1 + 8 + 20u);
  }
  EXPECT_EQ(event_log_base_name(kCjk80, 44), "Event_Logs_" + repeated("\u6f22", 55) + "~09e9de85_44");
  // Two names alike up to the cut stay apart.
  EXPECT_NE(event_log_base_name(kCjk80 + "a", 1), event_log_base_name(kCjk80 + "b", 1));
  EXPECT_EQ(event_log_base_name(kCjk80, 1), event_log_base_name(kCjk80, "1"));
}

TEST(EventLogName, EveryFileOfAHostileNameCanBeWrittenAndStaysApart) {
  test_support::TempDir folder;
  const std::vector<std::pair<std::string, std::int64_t>> projects = {
      {"Team\0A"s, 42}, {"Team\0B"s, 43}, {kCjk80, 44}, {repeated("\u00e9", 200), 45}};
  for (const auto& [name, id] : projects) {
    const std::string base = event_log_base_name(name, id);
    for (const std::string& file :
         {base + ".json", base + ".csv", base + ".xes", "ocel/" + base + ".jsonocel", "." + base + ".replacing"}) {
      SCOPED_TRACE(file);
      std::filesystem::create_directories((folder / file).parent_path());
      EXPECT_NO_THROW(write_file_atomically(folder / file, std::to_string(id)));
    }
  }
  std::size_t logs = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
    logs += entry.path().extension() == ".json";
  EXPECT_EQ(logs, projects.size());
}

}  // namespace
}  // namespace quarvex
