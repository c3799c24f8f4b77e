#include "Quarvex/Analysers/PracticeChecks.hpp"

#include <algorithm>
#include <optional>

#include "Quarvex/Utils/AtomicFile.hpp"
#include "Quarvex/Utils/JsonReader.hpp"

namespace quarvex {
namespace {

// The threshold's name and default of the checks that have one.
struct Threshold {
  const char* name;
  std::int64_t value;
  std::int64_t most;
};

std::optional<Threshold> threshold_of(const std::string& check) {
  if (check == practice_check::kLastDayCommits) return Threshold{"percent", 50, 100};
  if (check == practice_check::kOpenWithoutActivity) return Threshold{"days", 14, 3650};
  return std::nullopt;
}

PracticeSettingsError unfit(const std::string& where, const std::string& what) {
  return PracticeSettingsError("Course settings: " + where + " must be " + what);
}

void read_check(const std::string& name, const Json& value, PracticeCheck& check) {
  const std::string where = "checks." + name;
  if (!value.is_object()) throw unfit(where, "an object such as {\"on\": true}");
  if (const auto on = value.find("on"); on != value.end()) {
    if (!on->is_boolean()) throw unfit(where + ".on", "true or false");
    check.on = on->get<bool>();
  }
  const auto threshold = threshold_of(name);
  if (!threshold) return;
  if (const auto given = value.find(threshold->name); given != value.end()) {
    if (!given->is_number_integer() || given->get<std::int64_t>() < 0 ||
        given->get<std::int64_t>() > threshold->most) {
      throw unfit(where + "." + threshold->name, "a whole number from 0 to " + std::to_string(threshold->most));
    }
    check.threshold = given->get<std::int64_t>();
  }
}

std::vector<std::string> read_people(const Json& value) {
  if (!value.is_array()) throw unfit("ignore.people", "a list of names");
  std::vector<std::string> people;
  for (const Json& person : value) {
    if (!person.is_string()) throw unfit("ignore.people", "a list of names");
    people.push_back(person.get<std::string>());
  }
  return people;
}

}  // namespace

const std::vector<std::string>& practice_check::names() {
  static const std::vector<std::string> all{kClosedWithoutAssignee, kClosedWithoutMilestone, kClosedWithoutEstimate,
                                            kClosedAfterDue,        kMilestoneWithoutDueDate, kLastDayCommits,
                                            kMergedWithoutComment,  kOpenWithoutActivity};
  return all;
}

CourseSettings CourseSettings::defaults() {
  CourseSettings settings;
  for (const std::string& name : practice_check::names()) {
    const auto threshold = threshold_of(name);
    settings.checks[name] = {true, threshold ? threshold->value : 0};
  }
  return settings;
}

CourseSettings CourseSettings::from_json(const Json& value) {
  CourseSettings settings = defaults();
  if (value.is_null()) return settings;
  if (!value.is_object()) throw unfit("the settings", "an object with \"checks\" and \"ignore\"");
  if (const auto checks = value.find("checks"); checks != value.end()) {
    if (!checks->is_object()) throw unfit("checks", "an object of checks by name");
    for (const auto& [name, check] : checks->items()) {
      const auto known = settings.checks.find(name);
      if (known == settings.checks.end()) throw PracticeSettingsError("Course settings: there is no check \"" + name + "\"");
      read_check(name, check, known->second);
    }
  }
  if (const auto ignore = value.find("ignore"); ignore != value.end()) {
    if (!ignore->is_object()) throw unfit("ignore", "an object such as {\"people\": []}");
    if (const auto people = ignore->find("people"); people != ignore->end()) settings.ignored_people = read_people(*people);
  }
  return settings;
}

Json CourseSettings::to_json() const {
  Json checks_json = Json::object();
  for (const std::string& name : practice_check::names()) {
    const PracticeCheck& check = checks.at(name);
    Json one = {{"on", check.on}};
    if (const auto threshold = threshold_of(name)) one[threshold->name] = check.threshold;
    checks_json[name] = std::move(one);
  }
  return {{"checks", std::move(checks_json)}, {"ignore", {{"people", ignored_people}}}};
}

bool CourseSettings::ignores(const std::string& person) const {
  return std::find(ignored_people.begin(), ignored_people.end(), person) != ignored_people.end();
}

CourseSettings course_settings_file::load(const std::filesystem::path& path) {
  if (!std::filesystem::exists(path)) return CourseSettings::defaults();
  std::optional<Json> stored;
  try {
    stored = JsonReader::read_file(path);
  } catch (const JsonSyntaxError& e) {
    throw PracticeSettingsError("Course settings " + path.string() + " are not JSON: " + e.what());
  } catch (const JsonTooDeepError& e) {
    throw PracticeSettingsError("Course settings " + path.string() + " " + e.what());
  }
  if (!stored) throw PracticeSettingsError("Cannot read the course settings " + path.string());
  return CourseSettings::from_json(*stored);
}

void course_settings_file::save(const std::filesystem::path& path, const CourseSettings& settings) {
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
  write_file_atomically(path, settings.to_json().dump(2) + "\n");
}

}  // namespace quarvex
