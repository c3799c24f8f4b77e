#!/usr/bin/env bash
# Script mode: every analysis command's callback shape, with a mined project and a real clone.
source "$(dirname "$0")/lib.sh"

issue() {  # issue IID STATE CREATED UPDATED
  printf '{"iid": %s, "project_id": 7, "title": "Issue %s", "description": "Text", "state": "%s",
    "created_at": "%s", "updated_at": "%s", "closed_at": null, "author": {"name": "Ann"},
    "user_notes_count": 1, "has_tasks": false, "task_completion_status": {"count": 0, "completed_count": 0},
    "labels": [], "assignee": null, "milestone": null, "participants": [{"name": "Ann"}],
    "notes": [{"id": %s0, "body": "hi @bob", "system": false, "created_at": "%s", "author": {"username": "ann", "name": "Ann"}}]}' \
    "$1" "$1" "$2" "$3" "$4" "$1" "$3"
}
project() {  # project ID NAME
  printf '{"id": %s, "name": "%s", "issues": [%s, %s],
    "members": [{"username": "bob", "name": "Bob"}],
    "branches": [{"name": "main", "default": true, "merged": false, "commit": {"committed_date": "2024-02-01T10:00:00.000Z"}},
                 {"name": "fix#12", "default": false, "merged": false, "commit": {"committed_date": "2024-02-02T10:00:00.000Z"}}],
    "commits": [{"id": "c1", "author_name": "Ann", "committed_date": "2024-01-05T10:00:00.000Z"}],
    "events": [{"action_name": "pushed to", "target_type": null, "created_at": "2024-01-05T10:00:00.000Z",
                "author": {"name": "Ann"}, "push_data": {"ref_type": "branch", "ref": "fix#12", "commit_count": 2}}],
    "wikis": [{"slug": "home"}]}' "$1" "$2" \
    "$(issue 1 opened 2024-01-05T10:00:00.000Z 2024-01-06T10:00:00.000Z)" \
    "$(issue 2 opened 2024-02-05T10:00:00.000Z 2024-02-06T10:00:00.000Z)"
}
start_fake_gitlab "{\"token\": \"tok\", \"projects\": [$(project 7 alpha), $(project 8 beta)],
  \"groups\": [{\"id\": 3, \"name\": \"team\", \"projects\": [7, 8]}, {\"id\": 4, \"name\": \"empty\", \"projects\": []}]}"
cd "$WORK"
printf '[{"url": "%s", "token": "tok"}]' "$FAKE_URL" > token_info.json

# A small clone with one commit per month, chosen through a dialog program.
git init -q -b main clone
git -C clone config user.name Ann; git -C clone config user.email ann@example.org
for month in 01 02; do
  echo "int month_$month;" >> clone/main.c
  git -C clone add main.c
  GIT_AUTHOR_DATE="2024-$month-10T10:00:00+00:00" GIT_COMMITTER_DATE="2024-$month-10T10:00:00+00:00" \
    git -C clone commit -q -m "change $month"
done
printf '#!/bin/sh\necho "%s"\n' "$WORK/clone" > dialog.sh
chmod +x dialog.sh
export QUARVEX_FOLDER_DIALOG="$WORK/dialog.sh"

BOXES='[{"fromVal": "2024-01-01T00:00:00.000Z", "toVal": "2024-01-31T23:59:59.999Z"}, {"fromVal": "2024-02-01T00:00:00.000+01:00", "toVal": "2024-02-29T23:59:59.999+01:00"}]'
cat > analyse.script <<EOF2
["setupApi", "$FAKE_URL", "most"]
["start_mining_group", 3]
["start_group_analysis", 3]
["start_time_boxed_group_analysis", "3", $BOXES]
["start_time_boxed_group_analysis", 3, []]
["start_group_analysis", 4]
["start_individual_projects_analysis", [{"url": "$FAKE_URL", "projectId": 8}]]
["start_time_boxed_individual_projects_analysis", [{"url": "$FAKE_URL", "projectId": 7}], $BOXES]
["select_git_path"]
["start_single_project_analysis", 7]
["start_single_time_boxed_project_analysis", 7, $BOXES]
EOF2
"$QUARVEX" --script analyse.script > out.txt 2> err.txt || { cat err.txt >&2; fail "analysis script failed"; }
grep '^\[' out.txt > callbacks.txt

python3 - "$WORK/callbacks.txt" "$WORK/clone" <<'PY' || fail "callback shapes differ"
import json, sys
calls = [json.loads(line) for line in open(sys.argv[1])]
names = [c[0] for c in calls]
expected = ["callbackGroupAnalysis"] * 6 + ["callbackRepoPath", "callbackProjectAnalysis",
            "callbackVisualizationData", "callbackProjectAnalysis", "callbackVisualizationData"]
assert names == expected, names
def shape(nested): return [len(inner) for inner in nested]
group, boxed, empty, no_projects, one_listed, boxed_listed = calls[:6]
assert shape(group[1]) == [2] and shape(group[2]) == [2], "whole-history group"
assert [p["_general_project_info"]["_project_name"] for p in group[1][0]] == ["alpha", "beta"]
# A branch with '#' is one column under its real name, whether listed or pushed to.
assert group[1][0][0]["_general_project_info"]["_user_branch_commit_stat"] == [
    {"user": "Ann", "branches": [{"branch_name": "main", "commits": 0}, {"branch_name": "fix#12", "commits": 2}]}]
assert shape(boxed[1]) == [2, 2] and shape(boxed[2]) == [2, 2], "time-boxed group"
assert boxed[1][0][0]["_general_project_info"]["_issues_with_comments"] == 1, "the January cut holds one issue"
assert empty[1] == [] and empty[2] == [], "empty times"
assert no_projects[1] == [[]] and no_projects[2] == [[]], "group without projects"
assert shape(one_listed[1]) == [1] and one_listed[1][0][0]["_general_project_info"]["_project_name"] == "beta"
assert shape(boxed_listed[1]) == [1, 1] and shape(boxed_listed[2]) == [1, 1]
assert calls[6] == ["callbackRepoPath", sys.argv[2]]
whole, whole_vis = calls[7], calls[8]
assert [len(x) for x in whole[1:]] == [1, 1, 1, 0, 1], [len(x) for x in whole[1:]]
assert [len(x) for x in whole_vis[1:]] == [1, 0, 1, 1, 0, 0]
report = whole[3][0]["gitinspector"]
assert [a["name"] for a in report["changes"]["authors"]] == ["Ann"]
assert whole[5] == [1]
boxes, boxes_vis = calls[9], calls[10]
assert [len(x) for x in boxes[1:]] == [2, 2, 2, 0, 2]
assert [len(x) for x in boxes_vis[1:]] == [2, 0, 2, 2, 0, 0]
keys = list(whole[1][0].keys())
assert keys == ["_general_project_info", "_project_time_infos", "_used_features", "_milestones",
                "_milestone_statistics"], keys
PY
[[ -f AnalysisResults/Git_Infos/clone.json ]] || fail "no git report file"
echo "script_analysis: ok"
