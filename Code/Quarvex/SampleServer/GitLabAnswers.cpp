#include "Quarvex/SampleServer/GitLabAnswers.hpp"

#include <algorithm>
#include <cctype>
#include <optional>
#include <set>
#include <sstream>
#include <string_view>

#include "Quarvex/SampleServer/IssuePage.hpp"

namespace quarvex {
namespace {

// Keys of a project in the dataset that are its lists, not members of the project object.
const std::set<std::string> kProjectLists = {
    "issues",   "labels",  "members",        "inherited_members", "events",       "wikis", "milestones",
    "branches", "commits", "merge_requests", "issues_statistics", "wiki_enabled", "member"};
const std::set<std::string> kIssueLists = {"notes", "resource_label_events", "resource_state_events",
                                           "resource_milestone_events", "participants"};

struct Answer {
  int status = 200;
  Json body;
  bool paged = false;
  bool totals = true;
  bool keyset = false;  // may be paged by id (pagination=keyset), as project listings may
};

Answer message(int status, const std::string& text) { return {status, Json{{"message", text}}}; }
Answer not_found(const std::string& what = "404 Not found") { return message(404, what); }
Answer list(Json items, bool totals = true) { return {200, std::move(items), true, totals}; }
Answer keyset_list(Json items) { return {200, std::move(items), true, true, true}; }

Json without(const Json& object, const std::set<std::string>& keys) {
  Json out = Json::object();
  for (auto it = object.begin(); it != object.end(); ++it) {
    if (!keys.count(it.key())) out[it.key()] = it.value();
  }
  return out;
}

const Json& list_of(const Json& owner, const char* key) {
  static const Json empty = Json::array();
  auto found = owner.find(key);
  return found != owner.end() && found->is_array() ? *found : empty;
}

const Json* find_by(const Json& items, const char* key, long long value) {
  for (const Json& item : items) {
    auto found = item.find(key);
    if (found != item.end() && found->is_number_integer() && found->get<long long>() == value) {
      return &item;
    }
  }
  return nullptr;
}

std::optional<long long> number(const std::string& text) {
  if (text.empty() || text.size() > 18) return std::nullopt;
  if (!std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); })) {
    return std::nullopt;
  }
  return std::stoll(text);
}

std::string param(const ServedRequest& req, const char* name) { return query_value(req, name); }

bool has_param(const ServedRequest& req, const char* name) {
  return std::any_of(req.params.begin(), req.params.end(), [&](const auto& p) { return p.first == name; });
}

// Keeps the elements whose text member lies in [after, before] where those bounds are asked.
Json within(const Json& items, const char* member, const std::string& after, const std::string& before) {
  Json out = Json::array();
  for (const Json& item : items) {
    std::string value = item.value(member, std::string());
    if (!after.empty() && value < after) continue;
    if (!before.empty() && value > before) continue;
    out.push_back(item);
  }
  return out;
}

// Counted from the issues' states, over the issues the time filters keep, as GitLab counts.
Json issues_statistics(const Json& project, const ServedRequest& req) {
  if (auto found = project.find("issues_statistics"); found != project.end()) return *found;
  Json issues =
      within(list_of(project, "issues"), "updated_at", param(req, "updated_after"), param(req, "updated_before"));
  issues = within(issues, "created_at", param(req, "created_after"), param(req, "created_before"));
  long long all = 0;
  long long closed = 0;
  for (const Json& issue : issues) {
    ++all;
    if (issue.value("state", std::string()) == "closed") ++closed;
  }
  return {{"statistics", {{"counts", {{"all", all}, {"closed", closed}, {"opened", all - closed}}}}}};
}

Json milestone_issues(const Json& project, const Json& milestone) {
  Json out = Json::array();
  if (auto count = milestone.find("issues_count"); count != milestone.end()) {
    for (long long i = 1; i <= count->get<long long>(); ++i) out.push_back({{"iid", i}});
    return out;
  }
  for (const Json& issue : list_of(project, "issues")) {
    auto ms = issue.find("milestone");
    if (ms != issue.end() && ms->is_object() && ms->value("id", -1LL) == milestone.value("id", -2LL)) {
      out.push_back(without(issue, kIssueLists));
    }
  }
  return out;
}

Json commits_for(const Json& project, const ServedRequest& req) {
  std::string ref = param(req, "ref_name");
  Json out = Json::array();
  for (const Json& commit : list_of(project, "commits")) {
    auto refs = commit.find("refs");
    bool on_ref =
        ref.empty() || refs == commit.end() || std::find(refs->begin(), refs->end(), Json(ref)) != refs->end();
    if (on_ref) out.push_back(without(commit, {"refs"}));
  }
  return within(out, "committed_date", param(req, "since"), param(req, "until"));
}

Json merge_requests_for(const Json& project, const ServedRequest& req) {
  std::string state = param(req, "state");
  Json out = Json::array();
  for (const Json& mr : list_of(project, "merge_requests")) {
    if (state.empty() || state == "all" || mr.value("state", std::string()) == state) {
      out.push_back(mr);
    }
  }
  return within(out, "updated_at", param(req, "updated_after"), param(req, "updated_before"));
}

Answer issue_answer(const Json& dataset, const Json& issue, const std::vector<std::string>& rest,
                    const ServedRequest& req) {
  if (rest.empty()) return {200, without(issue, kIssueLists)};
  if (rest.size() > 1) return not_found();
  if (rest[0] == "participants") return {200, list_of(issue, "participants")};
  if (rest[0] == "resource_label_events") return list(list_of(issue, "resource_label_events"));
  if (rest[0] == "resource_state_events" || rest[0] == "resource_milestone_events") {
    // Servers before GitLab 13.1/13.2 do not know the route.
    if (!dataset.value("resource_events", true)) return {404, Json{{"error", "404 Not Found"}}};
    return list(list_of(issue, rest[0].c_str()));
  }
  if (rest[0] == "notes") {
    Json notes = list_of(issue, "notes");
    // GitLab lists notes newest first unless asked otherwise.
    if (param(req, "sort") != "asc") std::reverse(notes.begin(), notes.end());
    return list(notes);
  }
  return not_found();
}

Answer project_answer(const Json& dataset, const Json& project, const std::vector<std::string>& rest,
                      const ServedRequest& req) {
  if (rest.empty()) return {200, without(project, kProjectLists)};
  const std::string& what = rest[0];
  // A project whose issue tracker is off refuses its issues as GitLab does.
  if ((what == "issues" || what == "issues_statistics") && !project.value("issues_enabled", true)) {
    return message(403, "403 Forbidden");
  }
  if (what == "members" && rest.size() == 2 && rest[1] == "all") {
    Json all = list_of(project, "members");
    for (const Json& member : list_of(project, "inherited_members")) all.push_back(member);
    return list(std::move(all));
  }
  if (what == "issues") {
    const Json& issues = list_of(project, "issues");
    if (rest.size() == 1) {
      Json out = Json::array();
      for (const Json& issue : issues) out.push_back(without(issue, kIssueLists));
      return list(out);
    }
    auto iid = number(rest[1]);
    const Json* issue = iid ? find_by(issues, "iid", *iid) : nullptr;
    if (!issue) return not_found("404 Issue Not Found");
    return issue_answer(dataset, *issue, {rest.begin() + 2, rest.end()}, req);
  }
  if (rest.size() == 1) {
    if (what == "labels" || what == "members" || what == "events" || what == "milestones") {
      return list(list_of(project, what.c_str()));
    }
    if (what == "merge_requests") return list(merge_requests_for(project, req));
    if (what == "issues_statistics") return {200, issues_statistics(project, req)};
    if (what == "wikis") {
      if (!project.value("wiki_enabled", true)) return message(403, "403 Forbidden");
      return {200, list_of(project, "wikis")};
    }
  }
  if (what == "milestones" && rest.size() == 3 && rest[2] == "issues") {
    auto id = number(rest[1]);
    const Json* milestone = id ? find_by(list_of(project, "milestones"), "id", *id) : nullptr;
    if (!milestone) return not_found("404 Milestone Not Found");
    return list(milestone_issues(project, *milestone));
  }
  if (what == "repository" && rest.size() == 2) {
    if (rest[1] == "commits") {
      return list(commits_for(project, req), !dataset.value("commits_without_totals", false));
    }
    if (rest[1] == "branches") return list(list_of(project, "branches"));
  }
  return not_found();
}

std::string ascii_lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// GitLab's search: a part of the name or path, whatever the case of ASCII letters.
bool matches_search(const Json& item, const std::string& search, bool namespaces) {
  if (search.empty()) return true;
  const std::string needle = ascii_lower(search);
  for (const char* key : {"name", "path", "full_path", "path_with_namespace"}) {
    if (!namespaces && std::string_view(key) == "path_with_namespace") continue;
    auto found = item.find(key);
    if (found != item.end() && found->is_string() &&
        ascii_lower(found->get<std::string>()).find(needle) != std::string::npos)
      return true;
  }
  return false;
}

// The /projects or /groups listing with search, membership (the dataset's "member": true) and
// order_by=last_activity_at (newest first, as GitLab sorts by default).
Json listing(const Json& items, const std::set<std::string>& hidden, bool mine, const ServedRequest& req) {
  const std::string search = param(req, "search");
  Json out = Json::array();
  for (const Json& item : items) {
    if (mine && !item.value("member", false)) continue;
    if (matches_search(item, search, param(req, "search_namespaces") == "true")) out.push_back(without(item, hidden));
  }
  if (param(req, "order_by") == "last_activity_at") {
    std::stable_sort(out.begin(), out.end(), [](const Json& a, const Json& b) {
      return a.value("last_activity_at", std::string()) > b.value("last_activity_at", std::string());
    });
  }
  return out;
}

// The group, and with `subgroups` every group below it by "parent_id".
std::vector<const Json*> groups_within(const Json& groups, const Json& group, bool subgroups) {
  std::vector<const Json*> found{&group};
  for (std::size_t next = 0; subgroups && next < found.size(); ++next) {
    for (const Json& other : groups) {
      const bool below = other.contains("parent_id") && other["parent_id"] == (*found[next])["id"];
      if (below && std::find(found.begin(), found.end(), &other) == found.end()) found.push_back(&other);
    }
  }
  return found;
}

Answer route(const Json& dataset, const std::vector<std::string>& parts, const ServedRequest& req) {
  if (parts.empty()) return not_found();
  if (parts[0] == "projects") {
    const Json& projects = list_of(dataset, "projects");
    if (parts.size() == 1)
      return keyset_list(listing(projects, kProjectLists, param(req, "membership") == "true", req));
    auto id = number(parts[1]);
    const Json* project = id ? find_by(projects, "id", *id) : nullptr;
    if (!project) return not_found("404 Project Not Found");
    return project_answer(dataset, *project, {parts.begin() + 2, parts.end()}, req);
  }
  if (parts.size() == 1 && parts[0] == "version") {
    return {200, Json{{"version", dataset.value("version", "16.10.0-pre")}, {"revision", "7da39369465"}}};
  }
  if (parts.size() == 1 && parts[0] == "user") {
    auto found = dataset.find("user");
    if (found == dataset.end()) return {200, Json{{"id", 1}, {"username", "tester"}, {"name", "Test User"}}};
    return {200, *found};
  }
  if (parts[0] == "groups") {
    const Json& groups = list_of(dataset, "groups");
    if (parts.size() == 1)
      return list(listing(groups, {"projects", "member"}, has_param(req, "min_access_level"), req));
    auto id = number(parts[1]);
    const Json* group = id ? find_by(groups, "id", *id) : nullptr;
    if (!group) return not_found("404 Group Not Found");
    if (parts.size() == 2) return {200, without(*group, {"projects", "member"})};
    if (parts.size() == 3 && parts[2] == "projects") {
      Json out = Json::array();
      for (const Json* listed : groups_within(groups, *group, param(req, "include_subgroups") == "true")) {
        for (const Json& pid : list_of(*listed, "projects")) {
          if (const Json* p = find_by(list_of(dataset, "projects"), "id", pid.get<long long>())) {
            out.push_back(without(*p, kProjectLists));
          }
        }
      }
      return keyset_list(out);
    }
  }
  return not_found();
}

std::vector<std::string> path_parts(const std::string& path) {
  std::vector<std::string> parts;
  std::stringstream in(path);
  std::string part;
  while (std::getline(in, part, '/')) {
    if (!part.empty()) parts.push_back(part);
  }
  return parts;
}

std::string encode(const std::string& text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += {'%', kHex[c >> 4], kHex[c & 0xF]};
    }
  }
  return out;
}

std::string query_without(const ServedRequest& req, const std::set<std::string>& left_out) {
  std::string query;
  for (const auto& [key, value] : req.params) {
    if (left_out.count(key)) continue;
    query += encode(key) + "=" + encode(value) + "&";
  }
  return query;
}

long long page_size(const ServedRequest& req) {
  long long per_page = number(param(req, "per_page")).value_or(20);
  if (per_page < 1) per_page = 20;
  return std::min(per_page, 100LL);
}

std::string own_address(const ServedRequest& req) {
  return std::string(req.tls ? "https://" : "http://") + req.host + req.path;
}

// Keyset pages by id: the elements after id_after (sort=asc) or before id_before (desc, the
// default), and only a `link` to the next page, which GitLab sends while there is one.
ServedAnswer keyset_page_of(const Json& items, const ServedRequest& req) {
  const bool ascending = param(req, "sort") == "asc";
  std::vector<const Json*> sorted;
  for (const Json& item : items) sorted.push_back(&item);
  std::stable_sort(sorted.begin(), sorted.end(), [&](const Json* a, const Json* b) {
    return ascending ? a->value("id", 0LL) < b->value("id", 0LL) : a->value("id", 0LL) > b->value("id", 0LL);
  });
  const auto after = number(param(req, ascending ? "id_after" : "id_before"));
  const long long per_page = page_size(req);
  Json slice = Json::array();
  bool more = false;
  for (const Json* item : sorted) {
    const long long id = item->value("id", 0LL);
    if (after && (ascending ? id <= *after : id >= *after)) continue;
    if (static_cast<long long>(slice.size()) == per_page) {
      more = true;
      break;
    }
    slice.push_back(*item);
  }
  ServedAnswer res;
  if (more) {
    res.headers.emplace_back(
        "link", "<" + own_address(req) + "?" + query_without(req, {"page", "per_page", "id_after", "id_before"}) +
                    (ascending ? "id_after=" : "id_before=") + std::to_string(slice.back().value("id", 0LL)) +
                    "&per_page=" + std::to_string(per_page) + ">; rel=\"next\"");
  }
  res.body = slice.dump();
  return res;
}

ServedAnswer page_of(const Json& items, bool totals, const ServedRequest& req) {
  ServedAnswer res;
  const long long per_page = page_size(req);
  long long page = std::max(1LL, number(param(req, "page")).value_or(1));
  long long total = static_cast<long long>(items.size());
  long long pages = std::max(1LL, (total + per_page - 1) / per_page);
  Json slice = Json::array();
  for (long long i = (page - 1) * per_page; i < std::min(total, page * per_page); ++i) {
    slice.push_back(items[static_cast<std::size_t>(i)]);
  }
  bool more = page * per_page < total;
  res.headers.emplace_back("x-page", std::to_string(page));
  res.headers.emplace_back("x-per-page", std::to_string(per_page));
  res.headers.emplace_back("x-next-page", more ? std::to_string(page + 1) : "");
  res.headers.emplace_back("x-prev-page", page > 1 ? std::to_string(page - 1) : "");
  std::string self = own_address(req) + "?" + query_without(req, {"page", "per_page"});
  auto link = [&](long long n, const char* rel) {
    return "<" + self + "page=" + std::to_string(n) + "&per_page=" + std::to_string(per_page) + ">; rel=\"" + rel +
           "\"";
  };
  std::string links;
  if (page > 1) links += link(page - 1, "prev") + ", ";
  if (more) links += link(page + 1, "next") + ", ";
  links += link(1, "first");
  if (totals && total <= 10000) {
    links += ", " + link(pages, "last");
    res.headers.emplace_back("x-total", std::to_string(total));
    res.headers.emplace_back("x-total-pages", std::to_string(pages));
  }
  res.headers.emplace_back("link", links);
  res.body = slice.dump();
  return res;
}

bool is_public_listing(const std::vector<std::string>& parts) {
  return parts.size() == 1 && (parts[0] == "projects" || parts[0] == "groups");
}

}  // namespace

ServedAnswer gitlab_answer(const Json& dataset, const ServedRequest& req) {
  std::vector<std::string> parts = path_parts(req.path);
  if (parts.size() < 2 || parts[0] != "api" || parts[1] != "v4") {
    // An issue's link opens as on a real server; its web_url needs no token.
    if (std::optional<ServedAnswer> page = issue_page(dataset, req)) return *page;
    return {404, {}, R"({"error":"404 Not Found"})"};
  }
  parts.erase(parts.begin(), parts.begin() + 2);
  const std::string expected = dataset.value("token", std::string());
  bool allowed = req.private_token == expected || (req.private_token.empty() && is_public_listing(parts));
  if (!allowed) return {401, {}, R"({"message":"401 Unauthorized"})"};
  Answer answer = route(dataset, parts, req);
  if (answer.paged && answer.status == 200 && param(req, "pagination") == "keyset") {
    if (!answer.keyset || param(req, "order_by") != "id") {
      return {405, {}, R"({"message":"Keyset pagination is not yet available for this type of request"})"};
    }
    return keyset_page_of(answer.body, req);
  }
  if (answer.paged && answer.status == 200) {
    ServedAnswer page = page_of(answer.body, answer.totals, req);
    page.status = answer.status;
    return page;
  }
  return {answer.status, {}, answer.body.dump()};
}

}  // namespace quarvex
