#pragma once
// Our XES and OCEL logs checked against the standards' own schemas (the shared `standards`
// folder: $QUARVEX_STANDARDS, else <source dir>/../shared/standards), not against our reading
// of them. Without that folder, or without a python3 with jsonschema, a check is skipped with
// the reason.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "Quarvex/Platform/ProcessRunner.hpp"
#include "support/RecordedGitLab.hpp"

namespace quarvex::test_support {

inline const SamplesFolder& standards_folder() {
  static const SamplesFolder found = find_shared_folder("QUARVEX_STANDARDS", "standards");
  return found;
}

// The python the OCEL check runs on: the system's, whose jsonschema comes as a package.
inline constexpr const char* kOcelPython = "/usr/bin/python3";

// Why the logs cannot be checked here; nothing when they can.
inline std::optional<std::string> standards_unavailable() {
  if (!standards_folder().path) return "no standards folder (looked at " + standards_folder().looked + ")";
  static const bool has_jsonschema =
      std::filesystem::exists(kOcelPython) &&
      PosixProcessRunner().run({.argv = {kOcelPython, "-c", "import jsonschema"}, .capture_stderr = true}).exit_code ==
          0;
  if (!has_jsonschema) return std::string(kOcelPython) + " with its jsonschema module is not installed";
  return std::nullopt;
}

// What the standard's XSD finds wrong with the file; empty when it is valid.
inline std::string xes_problems(const std::filesystem::path& file) {
  const std::filesystem::path xsd = *standards_folder().path / "xes-ieee-1849-2016.xsd";
  const ProcessResult checked = PosixProcessRunner().run(
      {.argv = {"xmllint", "--noout", "--nonet", "--schema", xsd.string(), file.string()}, .capture_stderr = true});
  return checked.exit_code == 0 ? "" : "exit " + std::to_string(checked.exit_code) + ": " + checked.err;
}

// What the OCEL 2.0 JSON schema and the standard's further rules find wrong; empty when valid.
inline std::string ocel_problems(const std::filesystem::path& file) {
  const std::filesystem::path schema = *standards_folder().path / "ocel20-schema-json.json";
  const std::filesystem::path checker = std::filesystem::path(QUARVEX_SOURCE_DIR) / "tests/support/check_ocel.py";
  const ProcessResult checked = PosixProcessRunner().run(
      {.argv = {kOcelPython, checker.string(), schema.string(), file.string()}, .capture_stderr = true});
  return checked.exit_code == 0 ? "" : "exit " + std::to_string(checked.exit_code) + ": " + checked.out + checked.err;
}

// Every XES and OCEL log below `folder` (and at least one of each) valid against the standards.
// Call it last in a test: without the standards it skips the test with the reason.
inline void expect_standard_logs(const std::filesystem::path& folder) {
  if (const auto reason = standards_unavailable())
    GTEST_SKIP() << "logs not checked against the standards: " << *reason;
  int xes = 0;
  int ocel = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    const std::filesystem::path& file = entry.path();
    if (!entry.is_regular_file() || file.filename().string().starts_with(".")) continue;
    if (file.extension() == ".xes") {
      ++xes;
      EXPECT_EQ(xes_problems(file), "") << file;
    } else if (file.extension() == ".jsonocel") {
      ++ocel;
      EXPECT_EQ(ocel_problems(file), "") << file;
    }
  }
  EXPECT_GT(xes, 0) << "no XES log below " << folder;
  EXPECT_GT(ocel, 0) << "no OCEL log below " << folder;
}

}  // namespace quarvex::test_support
