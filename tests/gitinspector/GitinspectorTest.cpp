// The gitinspector executable, run end to end on real repositories.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "Quarvex/Miners/WikiMiner.hpp"
#include "Quarvex/Platform/ProcessRunner.hpp"
#include "Quarvex/Utils/Json.hpp"

namespace quarvex {
namespace {

namespace fs = std::filesystem;

std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void write_text(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

void replace_all(std::string& text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

std::string mask_date(std::string text) {
  std::size_t at = text.find("\"report_date\": \"");
  if (at != std::string::npos) text.replace(at + 16, 10, "YYYY/MM/DD");
  return text;
}

struct ToolRun {
  int exit_code = 0;
  std::string out;
  std::string err;
};

ToolRun gitinspector(std::vector<std::string> args, const std::string& jobs = "") {
  args.insert(args.begin(), QUARVEX_GITINSPECTOR_EXE);
  ProcessSpec spec{.argv = args, .extra_env = {{"TZ", "UTC"}}, .capture_stderr = true};
  if (!jobs.empty()) spec.extra_env.emplace_back("QUARVEX_GITINSPECTOR_JOBS", jobs);
  auto result = PosixProcessRunner().run(spec);
  return {result.exit_code, result.out, result.err};
}

// A temporary folder, removed with everything in it.
class Scratch {
 public:
  Scratch() {
    path_ = fs::temp_directory_path() /
            ("quarvex-gitinspector-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()) +
             "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(path_);
    fs::create_directories(path_);
  }
  ~Scratch() { fs::remove_all(path_); }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// A repository built commit by commit with fixed authors and dates.
class Repo {
 public:
  explicit Repo(fs::path dir) : dir_(std::move(dir)) {
    fs::create_directories(dir_);
    git({"init", "-q", "-b", "master", "."});
  }
  void write(const std::string& path, const std::string& text) { write_text(dir_ / path, text); }
  void commit(const std::string& name, const std::string& email, const std::string& date) {
    git({"add", "-A"});
    git({"commit", "-q", "-m", "change"}, {{"GIT_AUTHOR_NAME", name},
                                           {"GIT_AUTHOR_EMAIL", email},
                                           {"GIT_AUTHOR_DATE", date},
                                           {"GIT_COMMITTER_NAME", name},
                                           {"GIT_COMMITTER_EMAIL", email},
                                           {"GIT_COMMITTER_DATE", date}});
  }
  std::string dir() const { return dir_.string(); }

 private:
  void git(std::vector<std::string> args, std::vector<std::pair<std::string, std::string>> env = {}) {
    args.insert(args.begin(), "git");
    env.emplace_back("GIT_CONFIG_NOSYSTEM", "1");
    auto result = PosixProcessRunner().run({.argv = args, .cwd = dir_, .extra_env = env, .capture_stderr = true});
    ASSERT_EQ(result.exit_code, 0) << result.err;
  }
  fs::path dir_;
};

Json author(const Json& report, const std::string& section, const std::string& name) {
  for (const auto& a : report["gitinspector"][section]["authors"]) {
    if (a["name"] == name) return a;
  }
  return Json();
}

const std::vector<std::string> kGitRun = {"--format=json", "-m", "-r", "-l", "-T", "-w"};

std::vector<std::string> with_folder(std::vector<std::string> args, const std::string& folder) {
  args.push_back(folder);
  return args;
}

// ---------------------------------------------------------------- upstream samples

std::optional<fs::path> samples_dir() {
  for (const char* relative :
       {"/../shared/research/gitinspector-samples", "/../../shared/research/gitinspector-samples"}) {
    fs::path dir = fs::path(QUARVEX_SOURCE_DIR + std::string(relative));
    if (fs::exists(dir / "make-sample-repos.sh")) return dir;
  }
  return std::nullopt;
}

struct SampleRun {
  std::string name;
  int exit_code = 0;
  std::vector<std::string> args;
};

std::vector<SampleRun> sample_runs(const fs::path& samples, const fs::path& repos) {
  std::vector<SampleRun> runs;
  std::istringstream tsv(read_text(samples / "runs.tsv"));
  std::string line;
  std::getline(tsv, line);  // header
  while (std::getline(tsv, line)) {
    std::istringstream fields(line);
    SampleRun run;
    std::string exit_code, valid, command, word;
    std::getline(fields, run.name, '\t');
    std::getline(fields, exit_code, '\t');
    std::getline(fields, valid, '\t');
    std::getline(fields, command);
    run.exit_code = std::stoi(exit_code);
    std::istringstream words(command);
    words >> word;  // the program
    while (words >> word) {
      replace_all(word, "DEST", repos.string());
      run.args.push_back(word);
    }
    runs.push_back(run);
  }
  return runs;
}

class GitinspectorSamples : public ::testing::Test {
 protected:
  void SetUp() override {
    auto dir = samples_dir();
    if (!dir) GTEST_SKIP() << "make-sample-repos.sh not found beside the source tree (shared/research)";
    samples_ = *dir;
    auto built = PosixProcessRunner().run(
        {.argv = {"sh", (samples_ / "make-sample-repos.sh").string(), (scratch_.path() / "repos").string()},
         .extra_env = {{"GIT_CONFIG_NOSYSTEM", "1"}},
         .capture_stderr = true});
    ASSERT_EQ(built.exit_code, 0) << built.err;
  }
  fs::path repos() const { return scratch_.path() / "repos"; }

  Scratch scratch_;
  fs::path samples_;
};

// Where the sound choices differ from upstream: the side branch of a merge at HEAD is examined,
// a root commit inside a time box keeps its lines, and names are escaped.
void check_deliberate_difference(const std::string& name, const Json& ours, const std::string& expected_text) {
  std::string repaired = expected_text;
  replace_all(repaired, "Release-\"beta\"-notes.md", "Release-\\\"beta\\\"-notes.md");
  replace_all(repaired, "Tab\tpage.md", "Tab\\tpage.md");
  Json expected = Json::parse(repaired);
  const auto& o = ours["gitinspector"];
  const auto& e = expected["gitinspector"];
  if (name == "mergehead-git-full") {
    EXPECT_EQ(author(ours, "changes", "Alice Example")["commits"], 2);
    EXPECT_EQ(author(ours, "changes", "Jörg Müller")["insertions"], 1);
    EXPECT_EQ(author(ours, "blame", "Jörg Müller")["rows"], 1);
    EXPECT_EQ(author(ours, "blame", "Alice Example")["rows"], 2);
    EXPECT_EQ(o["extensions"], e["extensions"]);
    return;
  }
  EXPECT_EQ(o["changes"], e["changes"]);
  EXPECT_EQ(o["extensions"], e["extensions"]);
  if (name == "wiki-wiki-full") {
    // Everything but the day the report was made.
    Json ours_undated = o;
    Json expected_undated = e;
    ours_undated.erase("report_date");
    expected_undated.erase("report_date");
    EXPECT_EQ(ours_undated, expected_undated);
  } else if (name == "sample-git-box-early") {
    EXPECT_EQ(author(ours, "blame", "Alice Example")["rows"], 10);  // the root commit's surviving lines
    EXPECT_EQ(author(ours, "blame", "Jörg Müller"), author(expected, "blame", "Jörg Müller"));
  } else if (name == "sample-git-box-rootonly") {
    EXPECT_EQ(author(ours, "blame", "Alice Example")["rows"], 11);
  } else if (name == "wiki-wiki-timebox") {
    EXPECT_EQ(author(ours, "blame", "Alice Example")["rows"], 3);
    EXPECT_EQ(author(ours, "blame", "Jörg Müller"), author(expected, "blame", "Jörg Müller"));
    EXPECT_EQ(o["responsibilities"]["authors"][1], e["responsibilities"]["authors"][0]);
  } else {
    ADD_FAILURE() << "no rule for " << name;
  }
}

TEST_F(GitinspectorSamples, ReportsMatchUpstreamSamplesExceptTheDeliberateDifferences) {
  const std::set<std::string> deliberate = {"mergehead-git-full", "sample-git-box-early", "sample-git-box-rootonly",
                                            "wiki-wiki-full", "wiki-wiki-timebox"};
  auto runs = sample_runs(samples_, repos());
  ASSERT_GE(runs.size(), 20u);
  for (const SampleRun& run : runs) {
    SCOPED_TRACE(run.name);
    ToolRun ours = gitinspector(run.args);
    std::string expected = read_text(samples_ / (run.name + ".json"));
    EXPECT_EQ(ours.exit_code, run.exit_code) << ours.err;
    if (expected.empty()) {
      EXPECT_EQ(ours.out, "");
      EXPECT_NE(ours.err, "");
      continue;
    }
    Json parsed;
    ASSERT_NO_THROW(parsed = Json::parse(ours.out)) << ours.out;
    EXPECT_EQ(WikiMiner::repair_quotes(ours.out), ours.out);
    std::string masked = mask_date(ours.out);
    // Header, exception form and file-type lines are fixed text.
    EXPECT_EQ(masked.substr(0, masked.find("\"report_date\"")),
              mask_date(expected).substr(0, mask_date(expected).find("\"report_date\"")));
    if (run.name.find("box-early") == std::string::npos && run.name.find("rootonly") == std::string::npos &&
        expected.find("\"used\"") != std::string::npos) {
      std::string lines = expected.substr(expected.find("\t\t\t\"used\""));
      EXPECT_NE(ours.out.find(lines), std::string::npos) << "file-type lines differ";
    }
    if (deliberate.count(run.name)) {
      check_deliberate_difference(run.name, parsed, expected);
    } else if (run.name == "metrics-git-full") {
      replace_all(expected, "}{", "},{");  // upstream's missing comma
      EXPECT_EQ(masked, mask_date(expected));
    } else {
      EXPECT_EQ(masked, mask_date(expected));
    }
  }
}

TEST_F(GitinspectorSamples, GnuStyleArgumentsGiveTheSameReport) {
  std::string sample = (repos() / "sample").string();
  ToolRun standard = gitinspector(with_folder(kGitRun, sample));
  ASSERT_EQ(standard.exit_code, 0);
  for (const auto& args : std::vector<std::vector<std::string>>{
           {sample, "-mrlTw", "--format=json"},
           {"--form", "json", "--metrics", "--resp=true", "-l", "--timeline", "-w", "--", sample},
           {"-F", "json", "-f", "java,c,cc,cpp,h,hh,hpp,py,glsl,rb,js,sql", "-mrlTw", sample, sample}}) {
    ToolRun run = gitinspector(args);
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(mask_date(run.out), mask_date(standard.out));
  }
  ToolRun md = gitinspector({"--format=json", "--file=md", "-l", sample});
  EXPECT_NE(md.out.find("\"used\": [ \"md\" ],\n\t\t\t\"unused\": [ \"*\", \"c\", \"h\" ]\n"), std::string::npos);
}

TEST_F(GitinspectorSamples, BlameRunsInParallelGiveTheSameReport) {
  Repo repo(scratch_.path() / "many");
  const std::vector<std::string> names{"Ann", "Ben", "Cleo"};
  for (int round = 0; round < 3; ++round) {
    for (int file = 0; file < 40; ++file) {
      std::string text;
      for (int line = 0; line <= round + file % 5; ++line) text += "int v" + std::to_string(line) + ";\n";
      repo.write("f" + std::to_string(file) + ".c", text);
    }
    repo.commit(names[round], names[round] + "@example.com", "2021-0" + std::to_string(round + 1) + "-01T10:00:00Z");
  }
  ToolRun serial = gitinspector(with_folder(kGitRun, repo.dir()), "1");
  ToolRun parallel = gitinspector(with_folder(kGitRun, repo.dir()), "8");
  ASSERT_EQ(serial.exit_code, 0);
  EXPECT_EQ(parallel.out, serial.out);
  Json report = Json::parse(serial.out);
  EXPECT_EQ(author(report, "blame", "Ann")["rows"], 120);
  EXPECT_EQ(author(report, "blame", "Cleo")["rows"], 40);
}

// ---------------------------------------------------------------- errors

TEST(Gitinspector, OptionErrorsExitWithTwoAndWriteNothing) {
  Scratch scratch;
  Repo repo(scratch.path() / "r");
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"--format=JSON", repo.dir()},
           {"-m", repo.dir()},  // the text format is not built
           {"--format=json", "--bogus", repo.dir()},
           {"--format=json", "-q", repo.dir()},
           {"--format=json", "--f=md", repo.dir()},  // ambiguous: --file-types or --format
           {"--format=json", "-x", "secret", repo.dir()},
           {"--format=json", "--weeks=maybe", repo.dir()},
           {"--format=json", repo.dir(), "-f"},
           {"--format=json", repo.dir(), scratch.path().string()}}) {
    ToolRun run = gitinspector(args);
    EXPECT_EQ(run.exit_code, 2) << args[0] << " " << args[1];
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err, "");
  }
}

TEST(Gitinspector, FolderThatIsNoRepositoryExitsWithOneEvenForHelp) {
  Scratch scratch;
  fs::create_directories(scratch.path() / "plain");
  for (const auto& folder : {scratch.path() / "plain", scratch.path() / "missing"}) {
    ToolRun run = gitinspector({"--format=json", "--help", folder.string()});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find(folder.string()), std::string::npos);
  }
}

// ---------------------------------------------------------------- edge cases

TEST(Gitinspector, TimeBoxBoundsHonourZones) {
  Scratch scratch;
  Repo repo(scratch.path() / "zones");
  repo.write("a.c", "int a;\n");
  repo.commit("Early", "early@example.com", "2020-03-01T00:30:00+01:00");  // 2020-02-29T23:30Z
  repo.write("b.c", "int b;\nint bb;\n");
  repo.commit("Late", "late@example.com", "2020-03-01T23:30:00-01:00");  // 2020-03-02T00:30Z, a Sunday there
  auto boxed = [&](const std::string& since) {
    return gitinspector({"--format=json", "-m", "--since=" + since, "--until=2030-01-01T00:00:00.000Z", "-l", "-r",
                         "-T", "-w", repo.dir()});
  };
  Json utc = Json::parse(boxed("2020-03-01T00:00:00.000Z").out);
  EXPECT_TRUE(author(utc, "changes", "Early").is_null());
  EXPECT_EQ(author(utc, "changes", "Late")["insertions"], 2);
  // The period is the committer's own calendar day: Sunday 2020-03-01 is in week 9.
  EXPECT_EQ(utc["gitinspector"]["timeline"]["periods"][0]["name"], "2020W09");

  Json plus_one = Json::parse(boxed("2020-03-01T00:00:00.000+01:00").out);
  EXPECT_EQ(author(plus_one, "changes", "Early")["insertions"], 1);
  EXPECT_EQ(author(plus_one, "blame", "Early")["rows"], 1);  // the root commit lies inside the box
  EXPECT_EQ(author(plus_one, "blame", "Late")["rows"], 2);

  ToolRun after = boxed("2020-03-02T01:00:00Z");
  EXPECT_NE(
      after.out.find("\t\t\"exception\": \"No commited files with the specified extensions were found\"\n\n\t}\n}\n"),
      std::string::npos);
}

TEST(Gitinspector, AwkwardNamesAndPathsGiveStrictlyValidJson) {
  Scratch scratch;
  Repo repo(scratch.path() / "awkward");
  repo.write("naïve/Überblick.c", "int x;\n");
  repo.write("tab\there.c", "int y;\nint z;\n");
  repo.write("quote\"d\\.c", "int q;\n");
  repo.write("bad\xff.c", "int b;\n");
  repo.commit("Bob \"B\" Builder", "bob@example.com", "2021-01-01T10:00:00Z");
  repo.write("more.c", "int m;\n");
  repo.commit("DOMAIN\\user Ünï", "dom@example.com", "2021-02-01T10:00:00Z");

  ToolRun run = gitinspector(with_folder(kGitRun, repo.dir()));
  ASSERT_EQ(run.exit_code, 0) << run.err;
  Json report;
  ASSERT_NO_THROW(report = Json::parse(run.out)) << run.out;
  EXPECT_EQ(WikiMiner::repair_quotes(run.out), run.out);
  EXPECT_EQ(author(report, "changes", "Bob \"B\" Builder")["insertions"], 5);
  EXPECT_EQ(author(report, "blame", "DOMAIN\\user Ünï")["rows"], 1);
  std::set<std::string> paths;
  Json bob = author(report, "responsibilities", "Bob \"B\" Builder");
  for (const auto& file : bob["files"]) paths.insert(file["name"].get<std::string>());
  EXPECT_EQ(paths, (std::set<std::string>{"naïve/Überblick.c", "tab\there.c", "quote\"d\\.c", "bad\xEF\xBF\xBD.c"}));
}

TEST(Gitinspector, MarkdownOnlyRunCountsOnlyMarkdownAndListsTheRest) {
  Scratch scratch;
  Repo repo(scratch.path() / "wiki");
  repo.write("home.md", "# Home\n\nWelcome.\n");
  repo.write("tool.c", "int t;\n");
  repo.write("LICENSE", "free\n");
  repo.commit("Ann", "ann@example.com", "2021-01-01T10:00:00Z");
  ToolRun run = gitinspector({"--format=json", "-m", "--file-types=md", "-r", "-l", "-T", "-w", repo.dir()});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  Json report = Json::parse(run.out);
  EXPECT_EQ(author(report, "changes", "Ann")["insertions"], 3);
  EXPECT_EQ(author(report, "blame", "Ann")["rows"], 3);
  EXPECT_NE(run.out.find("\t\t\t\"used\": [ \"md\" ],\n\t\t\t\"unused\": [ \"*\", \"c\" ]\n\t\t}\n\t}\n}\n"),
            std::string::npos);

  ToolRun none = gitinspector({"--format=json", "--file-types=rs", "-l", repo.dir()});
  EXPECT_EQ(none.exit_code, 0);
  EXPECT_TRUE(Json::parse(none.out)["gitinspector"].contains("exception"));
}

// ---------------------------------------------------------------- upstream's line rules

std::string repeated(const std::string& line, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += line + "\n";
  return text;
}

Json files_of(const Json& report, const std::string& name) { return author(report, "responsibilities", name)["files"]; }

TEST(Gitinspector, CommentRowsFollowTheLineRulesPerLanguage) {
  Scratch scratch;
  Repo repo(scratch.path() / "comments");
  // Docstring bodies are code; the lines starting or ending with the quotes and the # line are comments.
  repo.write("doc.py",
             "\"\"\"Module title\nbody text\n\"\"\"\ndef f():\n    \"\"\"One line.\"\"\"\n    # note\n"
             "    s = 1\n    return s\n");
  repo.commit("Ann", "ann@example.com", "2021-01-01T10:00:00Z");
  // The opener in the string opens a block; the marker inside it counts twice.
  repo.write("glob.c", "const char *p = \"/*\";\nint a;\n// both\nint b; /* end */\nint c;\n");
  repo.commit("Bob", "bob@example.com", "2021-01-02T10:00:00Z");

  ToolRun run = gitinspector({"--format=json", "-r", repo.dir()});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  Json report = Json::parse(run.out);
  EXPECT_EQ(author(report, "blame", "Ann")["percentage_in_comments"], 50.0);  // 4 of 8
  EXPECT_EQ(author(report, "blame", "Bob")["percentage_in_comments"], 80.0);  // 0+1+2+1+0 of 5
  EXPECT_EQ(files_of(report, "Ann"), Json::parse(R"([{"name": "doc.py", "rows": 4}])"));
  EXPECT_EQ(files_of(report, "Bob"), Json::parse(R"([{"name": "glob.c", "rows": 1}])"));
}

TEST(Gitinspector, TimelineScaleWalksAuthorsInTheOrderTheyFirstWorked) {
  Scratch scratch;
  Repo repo(scratch.path() / "timeline");
  repo.write("b.c", "int b1;\nint b2;\nint b3;\n");
  repo.commit("Bob", "bob@example.com", "2021-03-02T10:00:00Z");
  repo.write("a.c", "int a;\n");
  repo.commit("Ann", "ann@example.com", "2021-03-05T10:00:00Z");
  repo.write("b.c", "int c1;\nint c2;\nint c3;\nint c4;\n");
  repo.commit("Bob", "bob@example.com", "2021-03-09T10:00:00Z");

  ToolRun run = gitinspector({"--format=json", "-T", repo.dir()});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  const Json report = Json::parse(run.out);
  const Json& period = report["gitinspector"]["timeline"]["periods"][0];
  EXPECT_EQ(period["modified_rows"], 11);
  // Bob first: his share 10/11 first passes 24 at the scale 26.5 (by name, Ann first, it would be 26.75).
  EXPECT_EQ(period["authors"][0]["name"], "Ann");
  EXPECT_EQ(period["authors"][0]["work"], "++");                                        // 26.5 * 1/11
  EXPECT_EQ(period["authors"][1]["work"], std::string(7, '-') + std::string(16, '+'));  // 26.5 * 3/11, 26.5 * 7/11
}

TEST(Gitinspector, ComplexityCountsOnlyTheBranchAndExitPatterns) {
  Scratch scratch;
  Repo repo(scratch.path() / "metrics");
  // 40 + 10 + 4 + 0 over 37 lines.
  repo.write("branchy.c", repeated("  if (a) x++;", 20) + repeated("  x = elsewhere;", 5) +
                              repeated("  case ONE: x++;", 2) + repeated("  if(b) x++;", 10));
  // 50 + 2 over 42 lines: unindented, continued and trailing-comment lines add nothing.
  repo.write("branchy.py", repeated("    if x:", 25) + repeated("    for i in y: pass", 1) + repeated("if x:", 5) +
                               repeated("    if (x and", 5) + repeated("assert x", 5) +
                               repeated("    else:  # trailing", 1));
  repo.commit("Ann", "ann@example.com", "2021-01-01T10:00:00Z");

  ToolRun run = gitinspector({"--format=json", "-m", repo.dir()});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  const Json report = Json::parse(run.out);
  const Json& violations = report["gitinspector"]["metrics"]["violations"];
  ASSERT_EQ(violations.size(), 4u) << run.out;
  const std::vector<std::tuple<std::string, std::string, double>> expected = {
      {"cyclomatic-complexity", "branchy.c", 54},
      {"cyclomatic-complexity", "branchy.py", 52},
      {"cyclomatic-complexity-density", "branchy.c", 54.0 / 37},
      {"cyclomatic-complexity-density", "branchy.py", 52.0 / 42}};
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(violations[i]["type"], std::get<0>(expected[i]));
    EXPECT_EQ(violations[i]["file_name"], std::get<1>(expected[i]));
    EXPECT_NEAR(violations[i]["value"].get<double>(), std::get<2>(expected[i]), 0.0005);
  }
}

}  // namespace
}  // namespace quarvex
