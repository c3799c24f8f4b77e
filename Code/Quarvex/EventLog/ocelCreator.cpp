#include "Quarvex/EventLog/ocelCreator.hpp"

#include <algorithm>
#include <map>
#include <set>
#include <utility>

#include "Quarvex/EventLog/xesCreator.hpp"
#include "Quarvex/Utils/Errors.hpp"
#include "Quarvex/Utils/Json.hpp"
#include "Quarvex/Utils/Progress.hpp"
#include "Quarvex/Utils/TimeStringParser.hpp"

namespace quarvex {
namespace {

// Attributes that do not change over time hold from the epoch, as OCEL 2.0 writes them.
constexpr const char* kAlways = "1970-01-01T00:00:00.000+00:00";
constexpr const char* kAddedLabel = "added label";

std::string issue_object(std::int64_t iid) { return "issue:" + std::to_string(iid); }
std::string user_object(const std::string& name) { return "user:" + name; }
std::string label_object(const std::string& name) { return "label:" + name; }
std::string milestone_object(std::int64_t id) { return "milestone:" + std::to_string(id); }
std::string merge_request_object(std::int64_t iid) { return "merge_request:" + std::to_string(iid); }

// A GitLab timestamp in the log's form; the epoch when it cannot be read.
std::string timestamp_time(const std::string& timestamp) {
  try {
    const std::optional<std::string> stored = TimeStringParser::format_time_string(timestamp);
    return stored ? TimeStringParser::xml_date_time_of_stored_time(*stored) : kAlways;
  } catch (const QuarvexError&) {
    return kAlways;
  }
}

Json relationship(std::string object_id, const char* qualifier) {
  return Json{{"objectId", std::move(object_id)}, {"qualifier", qualifier}};
}

Json attribute(const char* name, std::string value, std::string time) {
  return Json{{"name", name}, {"value", std::move(value)}, {"time", std::move(time)}};
}

Json object(std::string id, const char* type, Json attributes, Json relationships = Json::array()) {
  return Json{{"id", std::move(id)},
              {"type", type},
              {"attributes", std::move(attributes)},
              {"relationships", std::move(relationships)}};
}

// The state a row leaves its issue in; null for a row that does not change it.
const char* state_after(const std::string& activity) {
  if (activity == "created" || activity == "reopened") return "opened";
  if (activity == "closed" || activity.starts_with("closed via ")) return "closed";
  return nullptr;
}

// Broken UTF-8 from the server becomes U+FFFD rather than an error.
void put(std::ostream& out, const Json& value) { out << value.dump(-1, ' ', false, Json::error_handler_t::replace); }

// Everything but the events, gathered while they are written.
class Objects {
 public:
  explicit Objects(const std::vector<OcelMilestone>& milestones) {
    for (const OcelMilestone& milestone : milestones) milestones_.try_emplace(milestone.id, milestone);
  }

  // The event's relationships; the objects they name are kept for the end.
  Json relationships_of(const OcelIssueEvent& event) {
    Json links = Json::array(
        {relationship(issue_object(event.row.issue_id), "issue"), relationship(user(event.row.actor), "actor")});
    if (event.label) links.push_back(relationship(label(*event.label), "label"));
    if (event.milestone) links.push_back(relationship(milestone(*event.milestone), "milestone"));
    if (event.merge_request) {
      merge_requests_.insert(*event.merge_request);
      links.push_back(relationship(merge_request_object(*event.merge_request), "merge request"));
    }
    return links;
  }

  // The issue's object: its title, and its state from its creation on, changed by its closes
  // and reopens in time order.
  void add_issue(const OcelIssue& issue, const std::vector<std::string>& times) {
    Json attributes = Json::array({attribute("title", issue.title, kAlways)});
    Json links = Json::array();
    std::vector<std::size_t> order(issue.events.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return times[a] < times[b]; });
    for (std::size_t i : order) {
      const ActivityRow& row = issue.events[i].row;
      const char* state = state_after(row.activity);
      if (state) attributes.push_back(attribute("state", state, times[i]));
      if (row.activity == "created") links.push_back(relationship(user(row.actor), "author"));
    }
    for (const std::string& name : issue.labels) links.push_back(relationship(label(name), "label"));
    if (issue.milestone) links.push_back(relationship(milestone(*issue.milestone), "milestone"));
    issues_.push_back(object(issue_object(issue.iid), "issue", std::move(attributes), std::move(links)));
  }

  void write(std::ostream& out) const {
    bool first = true;
    auto next = [&](const Json& value) {
      out << (first ? "\n" : ",\n");
      put(out, value);
      first = false;
    };
    for (const Json& issue : issues_) next(issue);
    for (const std::string& name : users_) {
      next(object(user_object(name), "user", Json::array({attribute("name", name, kAlways)})));
    }
    for (const std::string& name : labels_) {
      next(object(label_object(name), "label", Json::array({attribute("name", name, kAlways)})));
    }
    for (const auto& [id, milestone] : milestones_) {
      next(object(milestone_object(id), "milestone",
                  Json::array({attribute("title", milestone.title, kAlways),
                               attribute("state", milestone.state, timestamp_time(milestone.updated_at))})));
    }
    for (std::int64_t iid : merge_requests_) {
      next(object(merge_request_object(iid), "merge request",
                  Json::array({attribute("iid", std::to_string(iid), kAlways)})));
    }
  }

  bool has_merge_requests() const { return !merge_requests_.empty(); }

 private:
  std::string user(const std::string& name) {
    users_.insert(name);
    return user_object(name);
  }
  std::string label(const std::string& name) {
    labels_.insert(name);
    return label_object(name);
  }
  std::string milestone(const OcelMilestone& named) {
    milestones_.try_emplace(named.id, named);
    return milestone_object(named.id);
  }

  std::vector<Json> issues_;
  std::set<std::string> users_;
  std::set<std::string> labels_;
  std::map<std::int64_t, OcelMilestone> milestones_;
  std::set<std::int64_t> merge_requests_;
};

Json declared(const std::string& name, std::initializer_list<std::pair<const char*, const char*>> attributes) {
  Json list = Json::array();
  for (const auto& [attribute_name, type] : attributes) list.push_back({{"name", attribute_name}, {"type", type}});
  return Json{{"name", name}, {"attributes", std::move(list)}};
}

Json object_types(bool with_merge_requests) {
  Json types = Json::array({declared("issue", {{"title", "string"}, {"state", "string"}}),
                            declared("user", {{"name", "string"}}), declared("label", {{"name", "string"}}),
                            declared("milestone", {{"title", "string"}, {"state", "string"}})});
  if (with_merge_requests) types.push_back(declared("merge request", {{"iid", "integer"}}));
  return types;
}

}  // namespace

OcelCreator::OcelCreator() : path_dir_(std::filesystem::current_path() / "AnalysisResults/Event_Logs/ocel") {
  std::filesystem::create_directories(path_dir_);
}

void OcelCreator::write_log(std::ostream& out, const std::vector<OcelMilestone>& milestones, std::size_t issue_count,
                            const std::function<OcelIssue(std::size_t)>& issue_at) {
  Objects objects(milestones);
  std::set<std::string> event_types;
  bool first = true;
  out << "{\"events\": [";
  for (std::size_t i = 0; i < issue_count; ++i) {
    const OcelIssue issue = issue_at(i);
    std::vector<std::string> times;
    for (std::size_t k = 0; k < issue.events.size(); ++k) {
      const OcelIssueEvent& event = issue.events[k];
      const std::string type = event.label ? kAddedLabel : event.row.activity;
      event_types.insert(type);
      times.push_back(XesCreator::event_time(event.row, "OCEL"));
      out << (first ? "\n" : ",\n");
      put(out, Json{{"id", "event:" + std::to_string(issue.iid) + ":" + std::to_string(k + 1)},
                    {"type", type},
                    {"time", times.back()},
                    {"attributes", Json::array()},
                    {"relationships", objects.relationships_of(event)}});
      first = false;
    }
    objects.add_issue(issue, times);
  }
  out << "\n],\n\"objects\": [";
  objects.write(out);
  out << "\n],\n\"eventTypes\": [";
  first = true;
  for (const std::string& type : event_types) {
    out << (first ? "\n" : ",\n");
    put(out, declared(type, {}));
    first = false;
  }
  out << "\n],\n\"objectTypes\": ";
  put(out, object_types(objects.has_merge_requests()));
  out << "\n}\n";
}

FileToWrite OcelCreator::event_log_ocel(const std::string& file_name, const std::vector<OcelMilestone>& milestones,
                                        std::size_t issue_count, std::function<OcelIssue(std::size_t)> issue_at) const {
  const std::filesystem::path path = path_dir_ / (file_name + ".jsonocel");
  progress().line("saving ocel file at " + path.string());
  return {path, [&milestones, issue_count, issue_at = std::move(issue_at)](std::ostream& out) {
            write_log(out, milestones, issue_count, issue_at);
          }};
}

}  // namespace quarvex
