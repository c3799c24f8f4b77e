#!/usr/bin/env bash
# Script mode: the course table of a group and of a list, its settings kept in their file, and the
# arguments it refuses.
source "$(dirname "$0")/lib.sh"

issue() {  # issue IID ASSIGNEE CLOSED_AT
  printf '{"iid": %s, "project_id": 7, "title": "Issue %s", "description": "", "state": "closed",
    "created_at": "2024-03-04T09:00:00.000Z", "updated_at": "%s", "closed_at": "%s", "author": {"name": "Ann"},
    "user_notes_count": 0, "has_tasks": false, "task_completion_status": {"count": 0, "completed_count": 0},
    "labels": [], "assignee": %s, "assignees": [%s], "participants": [],
    "milestone": {"id": 1, "iid": 1, "title": "Sprint 1", "due_date": "2024-03-10"},
    "time_stats": {"time_estimate": 0, "total_time_spent": 0}, "notes": []}' \
    "$1" "$1" "$3" "$3" "${2:-null}" "$2"
}
project() {  # project ID NAME
  printf '{"id": %s, "name": "%s", "path_with_namespace": "course/%s",
    "issues": [%s, %s],
    "members": [{"username": "ann", "name": "Ann"}, {"username": "bob", "name": "Bob"}, {"username": "tut", "name": "Tutor"}],
    "milestones": [{"id": 1, "iid": 1, "project_id": %s, "title": "Sprint 1", "state": "active", "created_at": "2024-03-01T00:00:00.000Z",
                    "updated_at": "2024-03-01T00:00:00.000Z", "start_date": "2024-03-04", "due_date": "2024-03-10"}],
    "branches": [{"name": "main", "default": true, "merged": false, "commit": {"committed_date": "2024-03-09T10:00:00.000Z"}}],
    "commits": [{"id": "c1", "title": "one", "author_name": "Ann", "committed_date": "2024-03-05T10:00:00.000Z"},
                {"id": "c2", "title": "two", "author_name": "Ann", "committed_date": "2024-03-09T10:00:00.000Z"},
                {"id": "c3", "title": "three", "author_name": "Tutor", "committed_date": "2024-03-10T10:00:00.000Z"}]}' \
    "$1" "$2" "$2" \
    "$(issue 1 '{"id": 5, "name": "Bob", "username": "bob"}' 2024-03-08T12:00:00.000Z)" \
    "$(issue 2 '' 2024-03-12T12:00:00.000Z)" "$1"
}
start_fake_gitlab "{\"token\": \"tok\", \"projects\": [$(project 7 alpha), $(project 8 beta)],
  \"groups\": [{\"id\": 3, \"name\": \"course\", \"projects\": [7]}, {\"id\": 4, \"name\": \"evening\", \"parent_id\": 3, \"projects\": [8]}]}"
cd "$WORK"
printf '[{"url": "%s", "token": "tok"}]' "$FAKE_URL" > token_info.json

cat > course.script <<EOF2
["setupApi", "$FAKE_URL", "most"]
["start_mining_group", 3]
["start_mining_group", 4]
["start_course_analysis", {"group": 3}, null, null]
["start_course_analysis", {"projects": [{"url": "$FAKE_URL", "projectId": 8}]}, "milestones", {"checks": {"closed_after_due": {"on": false}}, "ignore": {"people": ["Tutor"]}}]
["start_course_analysis", {"project": 7}, [{"fromVal": "2024-03-09T00:00:00.000Z", "toVal": "2024-03-10T23:59:59.999Z"}], null]
["set_pseudonyms", true]
["start_course_analysis", {"project": 7}, null, null]
EOF2
"$QUARVEX" --script course.script > out.txt 2> err.txt || { cat err.txt >&2; fail "course script failed"; }
grep '^\["callbackCourse"' out.txt > callbacks.txt

python3 - "$WORK/callbacks.txt" "$WORK/AnalysisResults/practice_checks.json" <<'PY' || fail "course callbacks differ"
import json, sys
group, listed, boxed, hidden = [json.loads(line)[1] for line in open(sys.argv[1])]
# With pseudonyms on, no one's name leaves, not even as a key of the counts.
text = json.dumps(hidden["rows"])
assert hidden["settings"]["ignore"]["people"] == ["Tutor"]  # the user's own settings, as they were
assert all(name not in text for name in ('"Ann"', '"Bob"', '"Tutor"')), text[:400]
assert len(hidden["rows"][0]["balance"]["commits"]["counts"]) == 2  # the tutor left out, as kept
# The group with its subgroup; the defaults, before any settings were saved.
assert group["scope"] == "group" and group["times"] == "whole", group["times"]
assert [r["project_name"] for r in group["rows"]] == ["alpha", "beta"], group["rows"]
alpha = group["rows"][0]
assert alpha["figures"]["commits"]["value"] == 3
assert alpha["figures"]["closed_on_time"] == {"value": 0.5, "on_time": 1, "of": 2, "items": alpha["figures"]["closed_on_time"]["items"]}
assert [h["iid"] for h in alpha["checks"]["closed_without_assignee"]["hits"]] == [2]
assert [h["iid"] for h in alpha["checks"]["closed_after_due"]["hits"]] == [2]
assert alpha["checks"]["closed_without_estimate"]["count"] == 2
assert alpha["balance"]["commits"]["counts"] == {"Ann": 2, "Bob": 0, "Tutor": 1}
assert alpha["checks"]["closed_after_due"]["hits"][0]["web_url"].endswith("course/alpha/-/issues/2")
# Settings sent: kept, used, and read back by the next run that sends none.
assert listed["times"] == "milestones" and [b["name"] for b in listed["boxes"]] == ["Sprint 1"]
beta = listed["rows"][0]
assert beta["balance"]["commits"]["counts"] == {"Ann": 2, "Bob": 0}, beta["balance"]["commits"]
assert beta["checks"]["closed_after_due"] == {"on": False, "count": None, "hits": []}
assert beta["figures"]["issues_closed"]["value"] == 1  # #2 closed after the sprint
saved = json.load(open(sys.argv[2]))
assert saved["ignore"]["people"] == ["Tutor"] and saved["checks"]["closed_after_due"]["on"] is False
assert boxed["settings"] == listed["settings"]
row = boxed["rows"][0]
assert (row["from"], row["to"]) == ("2024-03-09", "2024-03-10")
assert row["figures"]["commits"]["value"] == 1  # the tutor's left out
assert row["checks"]["last_day_commits"]["count"] == 0  # 0 of 1 in the last 24 hours
PY

check_error() {
  local line=$1 expected=$2
  printf '["setupApi", "%s", "most"]\n%s\n' "$FAKE_URL" "$line" > bad.script
  if "$QUARVEX" --script bad.script > bad-out.txt 2> bad-err.txt; then fail "accepted: $line"; fi
  grep -qF -- "$expected" bad-err.txt || { cat bad-err.txt >&2; fail "no '$expected' for: $line"; }
}
check_error '["start_course_analysis", {"team": 3}, null, null]' 'error: start_course_analysis: scope must be {"group": ID}'
check_error '["start_course_analysis", {"group": 3}, null, {"checks": {"nope": {}}}]' 'Course settings: there is no check "nope"'
check_error '["start_course_analysis", {"group": 3}, "sprints", null]' 'error: start_course_analysis: the time boxes'
check_error '["start_course_analysis", {"project": 9}, null, null]' 'error: start_course_analysis:'
echo "PASS: script_course"
