#pragma once
// GitLab's REST API v4 answered from a dataset (a JSON object), as the sample server of demo mode
// and the tests' fake serve it. Pure: a request in, an answer out.
//
// The dataset's shape; every key is optional:
//
//   {
//     "token": "glpat-test",             // the Private-Token it accepts; any other gets 401
//     "commits_without_totals": false,   // repository/commits without x-total / x-total-pages,
//                                        // as current gitlab.com answers
//     "resource_events": true,           // false: resource state/milestone events answer 404,
//                                        // as servers before GitLab 13.1 do
//     "version": "16.10.0-pre",          // served by /version
//     "user": {"username": ..., ...},    // served by /user (the token's owner)
//     "projects": [{
//       "id": 7, "name": "alpha", ...,   // served as the project object (list keys below removed)
//       "wiki_enabled": true,            // false: /wikis answers 403 like GitLab
//       "issues": [{"iid": 1, "state": "opened", ...,
//                   "notes": [...],                  // oldest first; sort=asc keeps this order
//                   "resource_label_events": [...],
//                   "resource_state_events": [...], "resource_milestone_events": [...],
//                   "participants": [...]}],
//       "issues_enabled": true,          // false: its issues and issues_statistics answer 403
//       "labels": [...], "members": [...], "events": [...], "wikis": [...],
//       "inherited_members": [...],      // members of the groups above: /members/all lists them
//                                        // after "members"
//       "milestones": [{"id": 11, ..., "issues_count": 3}],  // /milestones/11/issues lists 3
//                                                              // (else the issues whose
//                                                              // milestone.id is 11)
//       "branches": [{"name": "main", "default": true, "merged": false,
//                     "commit": {"committed_date": "..."}}],
//       "commits": [{"id": "...", "committed_date": "...",
//                    "refs": ["main"]}],         // branches it is on; absent: every branch
//       "merge_requests": [{"iid": 1, "state": "merged", "updated_at": "..."}],
//       "issues_statistics": {...}      // else {"statistics":{"counts":{all,closed,opened}}}
//                                        // counted from the issues' state, of those
//                                        // updated_after/before and created_after/before keep
//     }],
//     "groups": [{"id": 3, "name": "team", ..., "projects": [7]}]   // ids of its projects
//   }
//
// A project or group with "member": true is the user's own: /projects?membership=true and
// /groups?min_access_level=N list only those. `search` keeps the elements whose name, path or
// group's full_path holds the text (ASCII letters in any case), also path_with_namespace with
// search_namespaces=true; order_by=last_activity_at sorts the newest first.
//
// Lists are paged like GitLab: `page`, `per_page` (default 20, at most 100), headers x-total,
// x-total-pages (at least 1), x-page, x-per-page, x-next-page, x-prev-page (empty at the ends)
// and link, all in lower case. Lists over 10,000 elements leave the totals out, as GitLab does.
// The /projects and /groups/:id/projects listings also page by keyset (pagination=keyset with
// order_by=id; id_after for sort=asc, id_before for desc): only a `link` to the next page is
// sent. Keyset on any other listing, or by another order, answers 405 as GitLab does.
// Time filters (since/until, updated_after/updated_before) compare the texts. Without a token,
// the listings /projects and /groups answer (public listings); everything else needs the token.
// Unknown routes answer 404 with GitLab's bodies; outside /api/v4, an issue's web_url answers its
// page (IssuePage).
#include "Quarvex/Platform/LocalHttpServer.hpp"
#include "Quarvex/Utils/Json.hpp"

namespace quarvex {

ServedAnswer gitlab_answer(const Json& dataset, const ServedRequest& request);

}  // namespace quarvex
