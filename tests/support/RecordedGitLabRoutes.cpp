#include "support/RecordedGitLabRoutes.hpp"

#include <algorithm>
#include <string>
#include <utility>

namespace quarvex::test_support {

ServedAnswer one_page(const Json& items) {
  ServedAnswer answer;
  answer.body = items.dump(2);
  const std::string total = std::to_string(items.size());
  answer.headers = {{"X-Page", "1"},     {"X-Per-Page", "20"}, {"X-Prev-Page", ""},
                    {"X-Next-Page", ""}, {"X-Total", total},   {"X-Total-Pages", "1"}};
  return answer;
}

ServedAnswer json_answer(const Json& value) {
  ServedAnswer answer;
  answer.body = value.dump(2);
  return answer;
}

// ---- Building answers ----

namespace {

std::pair<std::string, std::string> only(std::string name, std::string value) {
  return {std::move(name), std::move(value)};
}

RouteAnswer recorded(std::string name) { return {{std::move(name)}, "", nullptr}; }

RouteAnswer described(std::vector<std::string> from, std::string why,
                      std::function<ServedAnswer(const Recordings&)> build) {
  return {std::move(from), std::move(why), std::move(build)};
}

// A recorded single object answered as the one element of a list.
RouteAnswer list_of_one(std::string name) {
  return described({name}, "the recording holds one element of this list: a list of that one",
                   [name](const Recordings& r) { return one_page(Json::array({r.body(name)})); });
}

// The notes of a discussions answer, in order: what GET …/notes sends for the same thread.
RouteAnswer notes_of_discussions(std::string name) {
  return described({name}, "no notes listing was recorded: the notes of the recorded discussions",
                   [name](const Recordings& r) {
                     Json notes = Json::array();
                     for (const Json& discussion : r.body(name)) {
                       for (const Json& note : discussion.at("notes")) notes.push_back(note);
                     }
                     return one_page(notes);
                   });
}

// A single issue as its listing sends it (the same entity GitLab sends for GET issues/:iid).
RouteAnswer listed_issue(std::string listing, std::int64_t iid) {
  return described({listing}, "no single issue was recorded: its element of the recorded listing",
                   [listing, iid](const Recordings& r) {
                     for (const Json& issue : r.body(listing)) {
                       if (issue.at("iid") == iid) return json_answer(issue);
                     }
                     throw std::logic_error("issue " + std::to_string(iid) + " is not in " + listing);
                   });
}

// One route for each issue of the listing pages, unless `recorded_issues` has its own.
void add_listed_issues(std::vector<Route>& routes, const Recordings& recordings,
                       const std::vector<std::string>& listings,
                       const std::map<std::int64_t, std::string>& recorded_issues = {}) {
  for (const std::string& listing : listings) {
    for (const Json& issue : recordings.body(listing)) {
      const auto iid = issue.at("iid").get<std::int64_t>();
      if (recorded_issues.contains(iid)) continue;
      routes.push_back({"issues/" + std::to_string(iid), 1, listed_issue(listing, iid)});
    }
  }
  for (const auto& [iid, name] : recorded_issues)
    routes.push_back({"issues/" + std::to_string(iid), 1, recorded(name)});
}

// A recorded project entity served for another replay project.
RouteAnswer renamed_project(std::string name, std::int64_t id, std::string project_name, std::string path) {
  return described({name}, "no project entity was recorded for it: " + name + " under its id and name",
                   [=](const Recordings& r) {
                     Json project = r.body(name);
                     project["id"] = id;
                     project["name"] = project_name;
                     project["path_with_namespace"] = path;
                     return json_answer(project);
                   });
}

// Issue 1 of ogr (a whole single-issue entity) under another iid.
Json ogr_issue_as(const Recordings& r, std::int64_t iid, const std::string& title) {
  Json issue = r.body("issue.ogr");
  issue["id"] = issue["id"].get<std::int64_t>() + iid - 1;
  issue["iid"] = iid;
  issue["title"] = title;
  issue["web_url"] = "https://gitlab.com/packit-service/ogr-tests/-/issues/" + std::to_string(iid);
  return issue;
}

constexpr const char* kStandInTitle = "stand-in: page 2 of the recorded listing was not kept";

// Page 2 of the ogr listing was not recorded. GitLab's listing (X-Total 56) had 20 issues there;
// issues 1 and 2, whose notes were recorded, and 18 stand-ins under iids the recorded pages skip
// take their places, so the listing keeps its recorded length and headers.
ServedAnswer ogr_issues_page_2(const Recordings& r) {
  Json page = Json::array({r.body("issue.ogr"), ogr_issue_as(r, 2, kStandInTitle)});
  for (std::int64_t iid = 36; iid <= 53; ++iid) page.push_back(ogr_issue_as(r, iid, kStandInTitle));
  ServedAnswer answer = r.answer("issues_list.page3-last.ogr");
  answer.body = page.dump(2);
  for (auto& [name, value] : answer.headers) {
    if (name == "X-Page") value = "2";
    if (name == "X-Next-Page") value = "3";
    if (name == "X-Prev-Page") value = "1";
  }
  return answer;
}

RouteAnswer ogr_stand_in_issue(std::int64_t iid) {
  return described({"issue.ogr"}, "a stand-in of the unrecorded listing page 2",
                   [iid](const Recordings& r) { return json_answer(ogr_issue_as(r, iid, kStandInTitle)); });
}

// The recorded page without X-Next-Page, X-Total and X-Total-Pages, as GitLab sends a listing of
// more than 10,000 rows: only the Link header tells the next page.
RouteAnswer link_only(std::string name) {
  return described(
      {name}, "recorded page with only its Link header left to tell the next page", [name](const Recordings& r) {
        ServedAnswer answer = r.answer(name);
        std::erase_if(answer.headers, [](const auto& header) {
          return header.first == "X-Next-Page" || header.first == "X-Total" || header.first == "X-Total-Pages";
        });
        return answer;
      });
}

RouteAnswer with_status_of(std::string name, std::string why) {
  return described({name}, std::move(why), [name](const Recordings& r) { return r.answer(name); });
}

// ---- The replay projects ----

std::vector<Route> ogr_routes(const Recordings& r) {
  std::vector<Route> routes = {
      {"", 1, recorded("project.ogr")},
      {"issues", 1, recorded("issues_list.page1.ogr")},
      {"issues", 2,
       described({"issue.ogr", "issues_list.page3-last.ogr"},
                 "page 2 was not recorded: issues 1 and 2 and 18 stand-ins", ogr_issues_page_2)},
      {"issues", 3, recorded("issues_list.page3-last.ogr")},
      {"issues/1/notes", 1, recorded("issue_notes.page1.ogr")},
      {"issues/1/notes", 2, recorded("issue_notes.page2.ogr")},
      {"issues/2/notes", 1, recorded("issue_notes.issue2.ogr")},
      {"members/all", 1, recorded("project_members_all.page1.ogr")},
      {"members/all", 2, recorded("project_members_all.page2.ogr")},
      {"repository/branches", 1, recorded("repository_branches.page1.ogr")},
      {"repository/branches", 2, recorded("repository_branches.page2.ogr")},
      {"repository/commits", 1, recorded("repository_commits.ogr"), only("ref_name", "master")},
      {"merge_requests", 1, recorded("merge_requests_list.page1.ogr"), only("state", "all")},
      {"merge_requests", 5, recorded("merge_requests_list.page5-last.ogr"), only("state", "all")},
      {"merge_requests/1/notes", 1, recorded("mr_notes.page1.ogr")},
      {"merge_requests/1/notes", 3, recorded("mr_notes.page3-last.ogr")},
  };
  add_listed_issues(routes, r, {"issues_list.page1.ogr", "issues_list.page3-last.ogr"}, {{1, "issue.ogr"}});
  routes.push_back({"issues/2", 1, ogr_stand_in_issue(2)});
  for (std::int64_t iid = 36; iid <= 53; ++iid)
    routes.push_back({"issues/" + std::to_string(iid), 1, ogr_stand_in_issue(iid)});
  return routes;
}

std::vector<Route> gitea_routes(const Recordings& r) {
  std::vector<Route> routes = {
      {"", 1, recorded("project.gitea-migration")},
      {"issues", 1, recorded("issues_list.gitea-migration")},
      {"issues/2/discussions", 1, recorded("issue_discussions.gitea-migration")},
      {"issues/2/notes", 1, notes_of_discussions("issue_discussions.gitea-migration")},
      {"issues/2/resource_state_events", 1, recorded("resource_state_events.gitea-migration")},
      {"milestones", 1, recorded("milestones.gitea-migration")},
      {"labels", 1, recorded("project_labels.gitea-migration")},
      {"merge_requests", 1, recorded("merge_requests_list.view-simple.gitea-migration"), only("state", "all")},
      {"merge_requests/2", 1, recorded("merge_request.gitea-migration")},
  };
  add_listed_issues(routes, r, {"issues_list.gitea-migration"});
  return routes;
}

// The forgejo recordings are of an issue 2 closed and given a milestone in 2024; its listing,
// project and milestones were not kept, so gitea's (the same test project, 2019) stand in.
std::vector<Route> forgejo_routes(const Recordings& r, std::int64_t id) {
  std::vector<Route> routes = {
      {"", 1, renamed_project("project.gitea-migration", id, "test_repo", "forgejo/test_repo")},
      {"issues", 1, with_status_of("issues_list.gitea-migration", "the forgejo listing was not kept: gitea's")},
      {"issues/2/discussions", 1, recorded("issue_discussions.forgejo-migration")},
      {"issues/2/notes", 1, notes_of_discussions("issue_discussions.forgejo-migration")},
      {"issues/2/resource_state_events", 1, recorded("resource_state_events.forgejo-migration")},
      {"milestones", 1, with_status_of("milestones.gitea-migration", "the forgejo milestones were not kept: gitea's")},
  };
  add_listed_issues(routes, r, {"issues_list.gitea-migration"});
  return routes;
}

RouteAnswer listing_of_one_issue(std::string name) {
  return described({name}, "no listing was recorded: the one recorded issue",
                   [name](const Recordings& r) { return one_page(Json::array({r.body(name)})); });
}

std::vector<Route> kitware_routes() {
  return {
      {"", 1, recorded("project.kitware")},
      {"issues", 1, listing_of_one_issue("issue.kitware")},
      {"issues/6", 1, recorded("issue.kitware")},
      {"issues/6/notes", 1, list_of_one("note.kitware")},
      {"issues/6/resource_label_events", 1, list_of_one("resource_label_event.kitware")},
      {"members", 1, list_of_one("project_member.kitware")},
      {"members/all", 1, list_of_one("project_member.kitware")},
      {"repository/branches", 1, list_of_one("repository_branch.kitware")},
  };
}

// The same project and issue as GitLab 10.0 sent them: another replay id, so both issue 6 replay.
std::vector<Route> kitware_2017_routes(std::int64_t id) {
  return {
      {"", 1, renamed_project("project.kitware", id, "rust-gitlab-2017", "utils/rust-gitlab")},
      {"issues", 1, listing_of_one_issue("issue.kitware-2017")},
      {"issues/6", 1, recorded("issue.kitware-2017")},
      {"issues/6/notes", 1, list_of_one("note.kitware-2017")},
  };
}

std::vector<Route> perceval_routes(const Recordings& r) {
  std::vector<Route> routes = {
      {"", 1, recorded("project.perceval")},
      {"issues", 1, recorded("issues_list.perceval")},
      {"issues/1/notes", 1, recorded("issue_notes.perceval")},
  };
  add_listed_issues(routes, r, {"issues_list.perceval"});
  return routes;
}

// Merge requests' notes from before GitLab 9 hold the old wordings; the miner reads issue notes
// only, so they are served as the notes of three issues (copies of kitware's issue 6).
constexpr std::int64_t kOldLabelId = 392754;
Json kitware_issue_as(const Recordings& r, std::int64_t iid) {
  Json issue = r.body("issue.kitware");
  issue["iid"] = iid;
  issue["id"] = issue["id"].get<std::int64_t>() + iid;
  return issue;
}

std::vector<Route> old_wordings_routes(std::int64_t id) {
  auto issue = [](std::int64_t iid) {
    return described({"issue.kitware"}, "issue 6 of kitware as issue " + std::to_string(iid),
                     [iid](const Recordings& r) { return json_answer(kitware_issue_as(r, iid)); });
  };
  return {
      {"", 1, renamed_project("project.kitware", id, "old wordings", "replay/old-wordings")},
      {"issues", 1,
       described({"issue.kitware"}, "issue 6 of kitware as issues 1 to 3",
                 [](const Recordings& r) {
                   Json issues = Json::array();
                   for (std::int64_t iid = 1; iid <= 3; ++iid) issues.push_back(kitware_issue_as(r, iid));
                   return one_page(issues);
                 })},
      {"issues/1", 1, issue(1)},
      {"issues/2", 1, issue(2)},
      {"issues/3", 1, issue(3)},
      {"issues/1/notes", 1, notes_of_discussions("mr_discussions.danger")},
      {"issues/2/notes", 1, notes_of_discussions("mr_discussions.kitware")},
      {"issues/3/notes", 1, with_status_of("mr_notes.grimoirelab-elk", "an MR's recorded notes as issue 3's")},
      {"merge_requests/1/discussions", 1, recorded("mr_discussions.danger")},
      {"merge_requests/2/discussions", 1, recorded("mr_discussions.kitware")},
      // The label the 2016 note names; its name was not recorded.
      {"labels", 1,
       described({}, "the label ~392754 of the danger notes, named for the replay",
                 [](const Recordings&) {
                   return one_page(Json::array({{{"id", kOldLabelId}, {"name", "label 392754"}}}));
                 })},
  };
}

// What recordings lack, each built from a recording with one change.
Json with_null(Json object, const char* key) {
  object[key] = nullptr;
  return object;
}

std::vector<Route> deleted_users_routes(std::int64_t id) {
  return {
      {"", 1, renamed_project("project.ogr", id, "deleted users", "replay/deleted-users")},
      {"issues", 1,
       described(
           {"issue.ogr"}, "issue 1 of ogr, its author deleted (author: null)",
           [](const Recordings& r) { return one_page(Json::array({with_null(r.body("issue.ogr"), "author")})); })},
      {"issues/1", 1,
       described({"issue.ogr"}, "issue 1 of ogr, its author deleted (author: null)",
                 [](const Recordings& r) { return json_answer(with_null(r.body("issue.ogr"), "author")); })},
      {"issues/1/notes", 1,
       described({"issue_notes.page1.ogr"},
                 "two recorded notes: one by a deleted user, one in the old wording of a close",
                 [](const Recordings& r) {
                   Json notes = r.body("issue_notes.page1.ogr");
                   Json old_close = notes[0];
                   old_close["body"] = "Status changed to closed";
                   return one_page(Json::array({with_null(notes[1], "author"), old_close}));
                 })},
      {"issues/1/participants", 1, recorded("issue_participants.docs-example.narkoz")},
      {"issues/1/resource_label_events", 1,
       described({"resource_label_events.docs-example.gitlab4j", "resource_label_event.kitware"},
                 "the documented issue label events, kitware's with its label deleted and with its user deleted",
                 [](const Recordings& r) {
                   Json events = Json::array();
                   for (const Json& event : r.body("resource_label_events.docs-example.gitlab4j")) {
                     if (event.at("resource_type") == "Issue") events.push_back(event);
                   }
                   const Json kitware = r.body("resource_label_event.kitware");
                   events.push_back(with_null(kitware, "label"));
                   Json by_ghost = with_null(kitware, "user");
                   by_ghost["id"] = by_ghost["id"].get<std::int64_t>() + 1;
                   events.push_back(by_ghost);
                   return one_page(events);
                 })},
      {"milestones", 1,
       described({"milestone.docs-example.gitlab4j"},
                 "a documentation example with whole-second times, which no server sends (and mining refuses "
                 "as not GitLab's): its times with milliseconds, its date-only due and start dates as they are",
                 [](const Recordings& recorded_answers) {
                   Json milestone = recorded_answers.body("milestone.docs-example.gitlab4j");
                   for (const char* key : {"created_at", "updated_at"}) {
                     std::string time = milestone.at(key).get<std::string>();
                     if (time.ends_with("Z") && time.find('.') == std::string::npos)
                       time.insert(time.size() - 1, ".000");
                     milestone[key] = time;
                   }
                   return one_page(Json::array({milestone}));
                 })},
      {"events", 1, recorded("project_events.gitlab4j")},
      {"issues_statistics", 1, recorded("issues_statistics.docs-example.gitlab4j")},
      {"wikis", 1, recorded("wikis_list.with-content.docs-example.gitlab-docs")},
  };
}

std::vector<Route> deleted_issue_routes(std::int64_t id) {
  return {
      {"", 1, renamed_project("project.ogr", id, "deleted issue", "replay/deleted-issue")},
      {"issues", 1,
       described({"issue.ogr"}, "issue 1 of ogr, and as issue 2",
                 [](const Recordings& r) {
                   return one_page(Json::array({r.body("issue.ogr"), ogr_issue_as(r, 2, "listed, then deleted")}));
                 })},
      {"issues/1", 1, recorded("issue.ogr")},
      // The issue comes with the listing: its first own request is that of its participants.
      {"issues/2/participants", 1,
       with_status_of("error_404_mr.ogr", "GitLab's 404 of an issue deleted after the listing")},
  };
}

std::vector<Route> link_only_routes(std::int64_t id) {
  return {
      {"", 1, renamed_project("project.ogr", id, "link only", "replay/link-only")},
      {"repository/branches", 1, link_only("repository_branches.page1.ogr")},
      {"repository/branches", 2, link_only("repository_branches.page2.ogr")},
  };
}

// A 2018 server's events, as the gitlab4j recording kept them: push events without target_*.
std::vector<Route> events_2018_routes(std::int64_t id) {
  return {
      {"", 1, renamed_project("project.perceval", id, "events 2018", "replay/events-2018")},
      {"events", 1, recorded("project_events.gitlab4j")},
  };
}

constexpr std::int64_t kInkscapeGroup = 470642;
constexpr std::int64_t kInkscapeBoard = 27055706;

// The group's projects as its recorded listing shows them; one answers its issue listing with
// GitLab's recorded 403.
std::vector<ReplayProject> inkscape_projects(const Recordings& r) {
  std::vector<ReplayProject> projects;
  for (const Json& project : r.body("group_projects.ogr")) {
    const auto id = project.at("id").get<std::int64_t>();
    ReplayProject replay{"inkscape/" + std::to_string(id), id, {}};
    replay.routes.push_back(
        {"", 1,
         described({"group_projects.ogr"}, "its element of the group's recorded listing", [id](const Recordings& rec) {
           for (const Json& p : rec.body("group_projects.ogr")) {
             if (p.at("id") == id) return json_answer(p);
           }
           throw std::logic_error("not in the group");
         })});
    if (id == kInkscapeBoard) {
      replay.routes.push_back(
          {"issues", 1, with_status_of("error_403_forbidden.ogr", "GitLab's recorded 403 for the issues")});
    }
    projects.push_back(std::move(replay));
  }
  return projects;
}

}  // namespace

std::vector<ReplayProject> replay_table(const Recordings& r) {
  std::vector<ReplayProject> projects = {
      {"ogr", 14233409, ogr_routes(r)},
      {"gitea", 15578026, gitea_routes(r)},
      {"forgejo", 61363672, forgejo_routes(r, 61363672)},
      {"kitware", 855, kitware_routes()},
      {"kitware-2017", 85517, kitware_2017_routes(85517)},
      {"perceval", 36528, perceval_routes(r)},
      {"old-wordings", 900002, old_wordings_routes(900002)},
      {"deleted-users", 900001, deleted_users_routes(900001)},
      {"deleted-issue", 900003, deleted_issue_routes(900003)},
      {"link-only", 900004, link_only_routes(900004)},
      {"events-2018", 900005, events_2018_routes(900005)},
  };
  for (ReplayProject& project : inkscape_projects(r)) projects.push_back(std::move(project));
  return projects;
}

std::vector<Route> server_table() {
  const std::string group = std::to_string(kInkscapeGroup);
  return {
      {"version", 1, recorded("version.gitea-migration")},
      {"groups", 1, recorded("groups_list.docs-example.gitlab-docs")},
      {"groups/" + group, 1, recorded("group.ogr")},
      {"groups/inkscape", 1, recorded("group.ogr")},
      {"groups/498", 1, recorded("group.kitware")},
      {"groups/" + group + "/projects", 1, recorded("group_projects.ogr")},
  };
}

}  // namespace quarvex::test_support
