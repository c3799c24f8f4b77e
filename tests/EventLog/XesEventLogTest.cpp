#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Quarvex/EventLog/csvCreator.hpp"
#include "Quarvex/EventLog/xesCreator.hpp"
#include "Quarvex/Platform/ProcessRunner.hpp"
#include "support/ErrorText.hpp"
#include "support/StandardLogs.hpp"
#include "support/TempDir.hpp"
#include "support/TestDoubles.hpp"
#include "support/XesEvents.hpp"

namespace quarvex {
namespace {

namespace fs = std::filesystem;
using test_support::TempDir;
using ::testing::HasSubstr;
using ::testing::Not;

const fs::path kSchema = fs::path(QUARVEX_SOURCE_DIR) / "tests/support/xes.xsd";

ProcessResult xmllint(const std::vector<std::string>& args) {
  std::vector<std::string> argv = {"xmllint", "--nonet"};
  argv.insert(argv.end(), args.begin(), args.end());
  return PosixProcessRunner().run({.argv = argv, .capture_stderr = true});
}

// A strict XML parse and the check against our schema of the standard's structure.
ProcessResult schema_check(const fs::path& file) {
  return xmllint({"--noout", "--schema", kSchema.string(), file.string()});
}

// Both schemas: ours, and the standard's own where the shared folder has it.
void expect_valid(const fs::path& file) {
  const ProcessResult checked = schema_check(file);
  EXPECT_EQ(checked.exit_code, 0) << checked.err;
  if (!test_support::standards_folder().path) return;
  EXPECT_EQ(test_support::xes_problems(file), "");
}

// The issues' rows as the miner keeps them: one chunk of CSV lines per issue.
std::vector<std::string> chunks_of(const std::vector<std::vector<ActivityRow>>& issues) {
  std::vector<std::string> chunks;
  for (const auto& rows : issues) chunks.push_back(CsvCreator::csv_lines(rows));
  return chunks;
}

std::string xes_of(const std::vector<std::vector<ActivityRow>>& issues, const std::string& log_name = "Team Board") {
  std::ostringstream out;
  XesCreator::write_log(out, log_name, chunks_of(issues));
  return out.str();
}

TEST(XesEventLog, OneTracePerIssueWithItsRowsInTimeOrderAndValidForReaders) {
  TempDir dir;
  const std::vector<std::vector<ActivityRow>> issues = {
      {{2, "created", "2021-05-03 00:00:00.000", "Bob"},
       {2, "closed", "2024-09-03 14:43:10.947", "Moritz"},
       {2, "changed milestone", "2024-09-01 00:00:00.000", "Ann"},  // before the close by time
       {2, "bug", "2021-05-03 00:00:00.000", "Bob"},                // ties keep the CSV's order
       {2, "assigned to", "2021-05-03 00:00:00.000", "Cy"}},
      {},  // an issue without rows
      {{1, "created", "2021-05-01 10:30:45.678", "J\u00fcrgen"},
       {1, "marked this issue as related to \"A & <B>\", 'x'", "2021-05-02 10:00:00.000", "Ann, Bo"}},
  };
  const std::string text = xes_of(issues, "Team & <Board>");
  std::ofstream(dir / "log.xes") << text;
  expect_valid(dir / "log.xes");

  EXPECT_THAT(
      text,
      HasSubstr(
          "<log xes.version=\"2.0\">\n"
          "  <extension name=\"Concept\" prefix=\"concept\" uri=\"http://www.xes-standard.org/concept.xesext\"/>\n"
          "  <extension name=\"Time\" prefix=\"time\" uri=\"http://www.xes-standard.org/time.xesext\"/>\n"
          "  <extension name=\"Organizational\" prefix=\"org\" uri=\"http://www.xes-standard.org/org.xesext\"/>\n"));
  EXPECT_THAT(text, HasSubstr("  <classifier name=\"Activity\" scope=\"event\" keys=\"concept:name\"/>\n"
                              "  <classifier name=\"Activity_and_actor\" scope=\"event\" "
                              "keys=\"concept:name org:resource\"/>\n"));
  EXPECT_THAT(text, HasSubstr("\n  <string key=\"concept:name\" value=\"Team &amp; &lt;Board&gt;\"/>\n  <trace>\n"));
  EXPECT_THAT(text, HasSubstr("  <trace>\n"
                              "    <string key=\"concept:name\" value=\"1\"/>\n"
                              "    <event>\n"
                              "      <string key=\"concept:name\" value=\"created\"/>\n"
                              "      <date key=\"time:timestamp\" value=\"2021-05-01T10:30:45.678+00:00\"/>\n"
                              "      <string key=\"org:resource\" value=\"J\u00fcrgen\"/>\n"
                              "    </event>\n"
                              "    <event>\n"
                              "      <string key=\"concept:name\" value=\"marked this issue as related to &quot;A "
                              "&amp; &lt;B&gt;&quot;, 'x'\"/>\n"));
  const std::vector<ActivityRow> in_time_order = {issues[0][0], issues[0][3], issues[0][4], issues[0][2],
                                                  issues[0][1], issues[2][0], issues[2][1]};
  EXPECT_EQ(test_support::xes_events(dir / "log.xes"), in_time_order);
  EXPECT_EQ(test_support::xes_events(dir / "log.xes"), test_support::in_time_order(test_support::rows_of(issues)));
  const ProcessResult traces = xmllint({"--xpath", "count(//*[local-name()='trace'])", (dir / "log.xes").string()});
  EXPECT_EQ(traces.out, "2\n");
}

TEST(XesEventLog, WhitespaceForbiddenCharactersAndBrokenUtf8ComeBackAsReadersMustSeeThem) {
  TempDir dir;
  struct Case {
    std::string what;
    std::string actor;
    std::string read_back;  // the value a conforming XML parser hands to a reader
  };
  const std::vector<Case> cases = {
      {"tab, line feed, carriage return", "a\tb\nc\r\nd", "a\tb\nc\r\nd"},
      {"control characters", std::string("x\x01y\x1F", 4) + "\x7F", "x\uFFFDy\uFFFD\x7F"},
      {"non-characters XML forbids", "a\uFFFEb\uFFFF", "a\uFFFDb\uFFFD"},
      {"invalid UTF-8", "bad \xff\xc3 end \xed\xa0\x80", "bad \uFFFD\uFFFD end \uFFFD\uFFFD\uFFFD"},
      {"characters beyond the basic plane", "\U0001F600 ok", "\U0001F600 ok"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::ofstream(dir / "log.xes", std::ios::trunc) << xes_of({{{5, "created", "2021-05-01 10:30:45.678", c.actor}}});
    expect_valid(dir / "log.xes");
    const ProcessResult value = xmllint(
        {"--xpath", "string(//*[local-name()='event']/*[@key='org:resource']/@value)", (dir / "log.xes").string()});
    EXPECT_EQ(value.out, c.read_back + "\n");  // xmllint ends what it prints with a line feed
  }
}

TEST(XesEventLog, TheSchemaCheckRefusesWhatXesReadersRefuse) {
  TempDir dir;
  const std::string good = xes_of({{{1, "created", "2021-05-01 10:30:45.678", "Ann"}}});
  struct Case {
    const char* what;
    std::string from;
    std::string to;
    bool standard_refuses;  // the standard's schema is looser on some: no offset, any decimal
  };
  const Case cases[] = {
      {"a time without its offset", "2021-05-01T10:30:45.678+00:00", "2021-05-01T10:30:45.678", false},
      {"a time that is no xs:dateTime", "2021-05-01T10:30:45.678+00:00", "2021-05-01 10:30:45.678+00:00", true},
      {"an attribute without its key", "<string key=\"org:resource\" ", "<string ", true},
      {"an unescaped ampersand", "value=\"Ann\"", "value=\"A&n\"", true},
      {"a document cut short", "</log>\n", "", true},
      {"an unknown version", "xes.version=\"2.0\"", "xes.version=\"3\"", false},
      {"a version that is no decimal", "xes.version=\"2.0\"", "xes.version=\"1849-2016\"", true},
      {"a classifier name that is no XML name", "\"Activity_and_actor\"", "\"Activity and actor\"", true},
      {"a classifier without its scope", " scope=\"event\" keys=\"concept:name\"", " keys=\"concept:name\"", true},
      {"the log in a namespace", "<log ", "<log xmlns=\"http://www.xes-standard.org/\" ", true},
      {"an event outside a trace", "  <trace>\n", "  <event/>\n  <trace>\n", false},
  };
  for (const Case& c : cases) {
    std::string bad = good;
    bad.replace(bad.find(c.from), c.from.size(), c.to);
    std::ofstream(dir / "bad.xes", std::ios::trunc) << bad;
    EXPECT_NE(schema_check(dir / "bad.xes").exit_code, 0) << c.what;
    if (c.standard_refuses && test_support::standards_folder().path) {
      EXPECT_NE(test_support::xes_problems(dir / "bad.xes"), "") << c.what;
    }
  }
}

TEST(XesEventLog, AProjectWithoutIssuesIsAValidLogWithoutTraces) {
  TempDir dir{TempDir::Enter::yes};
  test_support::RecordingProgress progress;
  XesCreator xes;
  EXPECT_TRUE(fs::is_directory(dir / "AnalysisResults/Event_Logs/xes"));
  const std::vector<std::string> no_issues;
  const FileToWrite file = xes.event_log_xes("Event_Logs_empty_7", "empty", no_issues);
  write_file_atomically(file.path, file.write);
  EXPECT_EQ(file.path, dir / "AnalysisResults/Event_Logs/xes/Event_Logs_empty_7.xes");
  EXPECT_EQ(progress.lines, (std::vector<std::string>{"saving xes file at " + file.path.string()}));
  expect_valid(file.path);
  const std::string text = test_support::read_file(file.path);
  EXPECT_THAT(text, Not(HasSubstr("<trace>")));
  EXPECT_THAT(text, HasSubstr("  <string key=\"concept:name\" value=\"empty\"/>\n</log>\n"));
}

TEST(XesEventLog, ATimeNotInStoredFormIsAnErrorNamingTheIssue) {
  std::ostringstream out;
  const std::string error = test_support::error_of([&] {
    XesCreator::write_log(out, "p", chunks_of({{{9, "created", "2021-05-01T10:30:45Z", "Ann"}}}));
  });
  EXPECT_THAT(error, HasSubstr("\"2021-05-01T10:30:45Z\""));
  EXPECT_THAT(error, HasSubstr("issue 9"));
}

}  // namespace
}  // namespace quarvex
