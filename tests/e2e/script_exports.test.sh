#!/usr/bin/env bash
# Script mode: the tidy table of a group analysis over time boxes loads as plain numbers, and the
# pseudonyms of the tidy table and of the event-log copies are stable per key and hide every name.
source "$(dirname "$0")/lib.sh"

issue() {  # issue IID STATE CREATED CLOSED
  local closed=null; [[ "$2" == closed ]] && closed="\"$4\""
  printf '{"iid": %s, "project_id": 7, "title": "Issue %s", "description": "Text", "state": "%s",
    "created_at": "%s", "updated_at": "%s", "closed_at": %s,
    "author": {"id": 1, "username": "ann.lee", "name": "Ann Lee"},
    "user_notes_count": 1, "has_tasks": false, "task_completion_status": {"count": 0, "completed_count": 0},
    "labels": [], "assignee": {"id": 2, "username": "bo", "name": "=Bo Formula"}, "milestone": null,
    "participants": [{"id": 1, "username": "ann.lee", "name": "Ann Lee"}, {"id": 2, "username": "bo", "name": "=Bo Formula"}],
    "notes": [{"id": %s0, "body": "please look, @bo and @ann.lee.", "system": false, "created_at": "%s",
               "author": {"id": 1, "username": "ann.lee", "name": "Ann Lee"}}]}' \
    "$1" "$1" "$2" "$3" "$4" "$closed" "$1" "$3"
}
project() {  # project ID NAME
  printf '{"id": %s, "name": "%s", "issues": [%s, %s],
    "members": [{"id": 1, "username": "ann.lee", "name": "Ann Lee"}, {"id": 2, "username": "bo", "name": "=Bo Formula"}],
    "branches": [{"name": "main", "default": true, "merged": false, "commit": {"committed_date": "2024-02-01T10:00:00.000Z"}}],
    "commits": [{"id": "c1", "author_name": "Ann Lee", "committed_date": "2024-01-05T10:00:00.000Z"}],
    "events": [], "wikis": []}' "$1" "$2" \
    "$(issue 1 closed 2024-01-05T10:00:00.000Z 2024-01-08T16:00:00.000Z)" \
    "$(issue 2 opened 2024-02-05T10:00:00.000Z 2024-02-06T10:00:00.000Z)"
}
start_fake_gitlab "{\"token\": \"tok\", \"projects\": [$(project 7 alpha), $(project 8 '-beta')],
  \"groups\": [{\"id\": 3, \"name\": \"team\", \"projects\": [7, 8]}]}"
cd "$WORK"
printf '[{"url": "%s", "token": "tok"}]' "$FAKE_URL" > token_info.json

BOXES='[{"fromVal": "2024-01-01T00:00:00.000Z", "toVal": "2024-01-31T23:59:59.999Z"}, {"fromVal": "2024-02-01T00:00:00.000Z", "toVal": "2024-02-29T23:59:59.999Z"}]'
run_script() {  # run_script NAME LINES...
  local name=$1; shift
  printf '%s\n' "$@" > "$name.script"
  "$QUARVEX" --script "$name.script" > "$name.out" 2> "$name.err" || { cat "$name.err" >&2; fail "$name failed"; }
}

printf '%s\n' "[\"setupApi\", \"$FAKE_URL\", \"most\"]" '["start_mining_group", 3]' '["export_results", "none.csv"]' > mine.script
"$QUARVEX" --script mine.script > mine.out 2> mine.err && fail "export_results before any analysis succeeded"
grep -q "No analysis has run yet" mine.err || fail "export_results before an analysis: $(cat mine.err)"
run_script analyse "[\"setupApi\", \"$FAKE_URL\", \"most\"]" "[\"start_time_boxed_group_analysis\", 3, $BOXES]" \
  '["export_results", "tidy.csv"]' '["get_tidy_results"]'
expect_line analyse.out '["callbackExport","tidy.csv"]'

python3 - tidy.csv analyse.out <<'PY' || fail "tidy table"
import csv, json, sys, datetime
rows = list(csv.DictReader(open(sys.argv[1], newline="", encoding="utf-8")))
assert list(rows[0].keys()) == ["scope", "project_id", "project", "period_from", "period_to", "figure", "person",
                                "value", "unit"], rows[0].keys()
assert rows and all(r["value"] == "" or float(r["value"]) == float(r["value"]) for r in rows)
assert all(not r["value"].strip() or r["value"] == r["value"].strip() for r in rows)
assert {r["scope"] for r in rows} == {"group"}
assert {r["project_id"] for r in rows} == {"7", "8"}
assert {r["project"] for r in rows} == {"alpha", "'-beta"}, {r["project"] for r in rows}
for r in rows:
    for day in (r["period_from"], r["period_to"]):
        datetime.date.fromisoformat(day)
    assert "day(s)" not in r["value"] and "—" not in "".join(r.values())
closing = [r for r in rows if r["figure"] == "median_closing_hours" and r["project"] == "alpha"]
assert [(r["period_from"], r["value"], r["unit"]) for r in closing] == [("2024-01-01", "78.0", "hours"),
                                                                        ("2024-02-01", "", "hours")], closing
people = {r["person"] for r in rows if r["person"]}
assert "Ann Lee" in people and "'=Bo Formula" in people, people
# The page's download is the same table.
answer = [json.loads(l) for l in open(sys.argv[2]) if l.startswith('["callbackTidyResults"')][0][1]
assert answer["csv"] == open(sys.argv[1], newline="", encoding="utf-8").read() and answer["rows"] == len(rows)
assert answer["pseudonyms"] is False
PY

# Pseudonyms: two runs under one key, then a run under another key.
pseudonymised_run() {  # pseudonymised_run NAME
  QUARVEX_PSEUDONYMS=1 run_script "$1" "[\"setupApi\", \"$FAKE_URL\", \"most\"]" \
    "[\"start_time_boxed_group_analysis\", 3, $BOXES]" "[\"export_results\", \"$1.csv\"]" \
    "[\"export_pseudonymised\", \"$1-logs\"]"
}
pseudonymised_run first
pseudonymised_run second
[[ "$(stat -c %a .quarvex)" == 700 && "$(stat -c %a .quarvex/pseudonym.key)" == 600 ]] || fail "key not private"
mv .quarvex/pseudonym.key first.key
pseudonymised_run other

python3 - <<'PY' || fail "pseudonyms"
import csv, pathlib, re
def people(name):
    return sorted({r["person"] for r in csv.DictReader(open(name + ".csv", newline="")) if r["person"]})
first, second, other = people("first"), people("second"), people("other")
assert first and all(re.fullmatch(r"person-[0-9a-f]{8}", p) for p in first), first
assert first == second, (first, second)
assert len(first) == len(other) and not set(first) & set(other), (first, other)
written = sorted(str(p.relative_to("first-logs")) for p in pathlib.Path("first-logs").rglob("*") if p.is_file())
assert written == sorted(f"{kind}/Event_Logs_{name}.{ext}"
                         for kind, ext in (("json", "json"), ("csv", "csv"), ("xes", "xes"), ("ocel", "jsonocel"))
                         for name in ("-beta_8", "alpha_7")), written
for path in pathlib.Path("first-logs").rglob("*.*"):
    text = path.read_text(encoding="utf-8")
    for name in ("Ann Lee", "ann.lee", "Bo Formula", "@bo"):
        assert name not in text, (path, name)
    assert pathlib.Path(str(path).replace("first-logs", "second-logs")).read_text(encoding="utf-8") == text
    assert any(p in text for p in first), path
stored = pathlib.Path("AnalysisResults/Event_Logs/json/Event_Logs_alpha_7.json").read_text()
assert "Ann Lee" in stored and "@bo" in stored, "the stored logs stay as mined"
PY
echo "script_exports: ok"
