#!/usr/bin/env bash
# Script mode: mine one project, then a list over two servers; the JSON, CSV, XES and OCEL logs
# and the progress lines. The server is of today's kind: closes, reopens and milestone changes come
# only as resource events, with no system note telling them.
source "$(dirname "$0")/lib.sh"
xes_schema="$2/tests/support/xes.xsd"
# The standards' own schemas, where the shared folder beside the checkout has them.
standards="${QUARVEX_STANDARDS:-$2/../shared/standards}"

project='{"id": 7, "name": "Team Board", "path_with_namespace": "team/board",
  "issues": [{"iid": 1, "project_id": 7, "title": "First", "description": "Läuft",
    "state": "closed", "created_at": "2024-01-02T10:00:00.000+01:00",
    "updated_at": "2024-01-03T10:00:00.000Z", "closed_at": "2024-01-03T10:00:00.000Z",
    "author": {"name": "Jürgen"}, "user_notes_count": 1, "has_tasks": false,
    "task_completion_status": {"count": 0, "completed_count": 0}, "labels": [],
    "assignee": null, "milestone": null,
    "notes": [{"id": 10, "body": "Looks good, \"really\"", "system": false,
               "created_at": "2024-01-02T11:00:00.000Z", "author": {"username": "juergen", "name": "Jürgen"}}],
    "participants": [{"name": "Jürgen"}],
    "resource_state_events": [
      {"id": 31, "user": {"name": "Ann"}, "created_at": "2024-01-02T15:00:00.000Z", "resource_type": "Issue",
       "resource_id": 1001, "state": "closed"},
      {"id": 32, "user": {"name": "Jürgen"}, "created_at": "2024-01-02T17:00:00.000+01:00", "resource_type": "Issue",
       "resource_id": 1001, "state": "reopened"},
      {"id": 33, "user": {"name": "Ann"}, "created_at": "2024-01-03T10:00:00.000Z", "resource_type": "Issue",
       "resource_id": 1001, "state": "closed"}],
    "resource_milestone_events": [
      {"id": 34, "user": {"name": "Ann"}, "created_at": "2024-01-02T12:00:00.000Z", "resource_type": "Issue",
       "resource_id": 1001, "milestone": {"id": 5, "iid": 1, "title": "Sprint 1"}, "action": "add"}]}],
  "branches": [{"name": "main", "default": true, "merged": false,
                "commit": {"committed_date": "2024-01-02T10:00:00.000Z"}}],
  "commits": [{"id": "a1", "author_name": "Jürgen", "committed_date": "2024-01-02T10:00:00.000Z"}]}'
start_fake_gitlab "{\"token\": \"glpat-SWEEP-a-7f3c91\", \"projects\": [$project]}"
URL_A=$FAKE_URL
start_fake_gitlab '{"token": "glpat-SWEEP-b-9d1e04", "projects": [{"id": 12, "name": "other", "issues": []}]}'
URL_B=$FAKE_URL
cd "$WORK"
printf '[{"url": "%s", "token": "glpat-SWEEP-a-7f3c91"}, {"url": "%s", "token": "glpat-SWEEP-b-9d1e04"}]' "$URL_A" "$URL_B" > token_info.json

cat > mine.script <<EOF2
["setupApi", "$URL_A", "default"]
["start_mining_project", "7"]
["start_mining_individual_projects", [{"url": "$URL_A", "projectId": 7}, {"url": "$URL_B", "projectId": "12"}]]
EOF2
"$QUARVEX" --script mine.script > out.txt 2> err.txt || { cat err.txt >&2; fail "mining failed"; }
json="$WORK/AnalysisResults/Event_Logs/json/Event_Logs_Team Board_7.json"
csv="$WORK/AnalysisResults/Event_Logs/csv/Event_Logs_Team Board_7.csv"
xes="$WORK/AnalysisResults/Event_Logs/xes/Event_Logs_Team Board_7.xes"
ocel="$WORK/AnalysisResults/Event_Logs/ocel/Event_Logs_Team Board_7.jsonocel"
expect_line out.txt "Start mining project: 7"
expect_line out.txt "saving json file at $json"
expect_line out.txt "saving csv file at $csv"
expect_line out.txt "saving xes file at $xes"
expect_line out.txt "saving ocel file at $ocel"
expect_line out.txt "Start mining project: 12"
[[ $(grep -c '^Start mining project: 7$' out.txt) == 2 ]] || fail "project 7 should be mined twice"
grep -q 'issue 1 of 1' err.txt || fail "no issue progress on standard error"
grep -q '"_author": "J\\u00fcrgen"' "$json" || fail "non-ASCII name not escaped in JSON"
[[ "$(sed -n 2p "$json")" == '    "_analysis_date": '* ]] || fail "event log does not start with _analysis_date"
printf 'ID,Activity,Time,Actor\r\n%s\r\n%s\r\n%s\r\n%s\r\n%s\r\n%s\r\n' \
  '1,created,2024-01-02 09:00:00.000,Jürgen' '1,commented on,2024-01-02 11:00:00.000,Jürgen' \
  '1,closed,2024-01-02 15:00:00.000,Ann' '1,reopened,2024-01-02 16:00:00.000,Jürgen' \
  '1,closed,2024-01-03 10:00:00.000,Ann' '1,changed milestone,2024-01-02 12:00:00.000,Ann' > expected.csv
cmp -s expected.csv "$csv" || { od -c "$csv" | head -20 >&2; fail "CSV differs"; }
[[ -f "$WORK/AnalysisResults/Event_Logs/csv/Event_Logs_other_12.csv" ]] || fail "second server's project not mined"
python3 - "$json" <<'PY' || fail "resource events not kept in the JSON event log"
import json, sys
issue = json.load(open(sys.argv[1]))["_issues"][0]
assert list(issue)[-3:] == ["_issue_state_events", "_issue_milestone_events", "_issue_label_changes"], list(issue)
assert [e["state"] for e in issue["_issue_state_events"]] == ["closed", "reopened", "closed"]
assert [e["action"] for e in issue["_issue_milestone_events"]] == ["add"]
PY

# The XES log passes a strict parse and the schema, and tells the CSV's rows: one trace per
# issue named by its ID, one event per row, each trace's rows by time (ties in CSV order).
xes_rows() {
  xmllint --noout --nonet --schema "$xes_schema" "$xes" 2> xes-err.txt || { cat xes-err.txt >&2; fail "XES log not valid"; }
  if [[ -f "$standards/xes-ieee-1849-2016.xsd" ]]; then
    xmllint --noout --nonet --schema "$standards/xes-ieee-1849-2016.xsd" "$xes" 2> xes-err.txt ||
      { cat xes-err.txt >&2; fail "XES log not valid against the standard's schema"; }
  fi
  local trace event
  for trace in $(seq 1 "$(xmllint --xpath 'count(//*[local-name()="trace"])' "$xes")"); do
    local id path="//*[local-name()='trace'][$trace]"
    id=$(xmllint --xpath "string($path/*[@key='concept:name']/@value)" "$xes")
    for event in $(seq 1 "$(xmllint --xpath "count($path/*[local-name()='event'])" "$xes")"); do
      local e="$path/*[local-name()='event'][$event]/*"
      printf '%s,%s,%s,%s\n' "$id" "$(xmllint --xpath "string($e[@key='concept:name']/@value)" "$xes")" \
        "$(xmllint --xpath "string($e[@key='time:timestamp']/@value)" "$xes")" \
        "$(xmllint --xpath "string($e[@key='org:resource']/@value)" "$xes")"
    done
  done
}
xes_rows > xes-rows.txt
# The CSV's rows with the time as xs:dateTime: the fixture's fields need no quoting.
tail -n +2 expected.csv | tr -d '\r' | sed -E 's/,([0-9-]{10}) ([0-9:.]{12}),/,\1T\2+00:00,/' |
  python3 -c 'import itertools, sys
for _, rows in itertools.groupby(sys.stdin.read().splitlines(), key=lambda line: line.split(",")[0]):
    print("\n".join(sorted(rows, key=lambda line: line.split(",")[2])))' > expected-xes.txt
cmp -s expected-xes.txt xes-rows.txt || { diff expected-xes.txt xes-rows.txt >&2; fail "XES events differ from the CSV rows"; }
[[ "$(xmllint --xpath 'string(/*/*[local-name()="string"][@key="concept:name"]/@value)' "$xes")" == "Team Board" ]] ||
  fail "XES log not named after the project"
[[ -f "$WORK/AnalysisResults/Event_Logs/xes/Event_Logs_other_12.xes" ]] || fail "second server's XES log missing"
# The OCEL log: an event per CSV row, valid against the standard where its schema is at hand.
[[ "$(python3 -c 'import json, sys; print(len(json.load(open(sys.argv[1]))["events"]))' "$ocel")" == \
   "$(($(wc -l < expected.csv) - 1))" ]] || fail "OCEL log does not hold an event per CSV row"
if [[ -f "$standards/ocel20-schema-json.json" ]] && /usr/bin/python3 -c 'import jsonschema' 2> /dev/null; then
  /usr/bin/python3 "$2/tests/support/check_ocel.py" "$standards/ocel20-schema-json.json" "$ocel" ||
    fail "OCEL log not valid against the standard"
fi

# Mining again reuses the unchanged issue; full mining (the command, or the setting at start)
# fetches it again; the files stay the same either way.
cat > again.script <<EOF2
["setupApi", "$URL_A", "default"]
["start_mining_project", "7"]
["set_full_mining", true]
["start_mining_project", "7"]
EOF2
"$QUARVEX" --script again.script > again-out.txt 2> again-err.txt || { cat again-err.txt >&2; fail "re-mining failed"; }
expect_line again-out.txt "Issues re-fetched: 0, reused: 1"
expect_line again-out.txt "Re-mine everything: on"
[[ $(grep -c 'reused' again-out.txt) == 1 ]] || fail "full mining still reused stored issues"
cmp -s expected.csv "$csv" || fail "CSV differs after re-mining"
printf '["setupApi", "%s", "default"]\n["start_mining_project", "7"]\n' "$URL_A" > full.script
# The XES log of a run that only reused the stored issue.
"$QUARVEX" --script full.script > reuse-out.txt 2> reuse-err.txt || { cat reuse-err.txt >&2; fail "re-mining failed"; }
expect_line reuse-out.txt "Issues re-fetched: 0, reused: 1"
xes_rows > xes-rows-again.txt
cmp -s expected-xes.txt xes-rows-again.txt || fail "XES events differ from the CSV rows after re-mining"
QUARVEX_FULL_MINING=1 "$QUARVEX" --script full.script > full-out.txt 2> full-err.txt || fail "full mining failed"
! grep -q 'reused' full-out.txt || fail "QUARVEX_FULL_MINING=1 still reused stored issues"
printf '["set_full_mining", "yes"]\n' > bad-flag.script
if "$QUARVEX" --script bad-flag.script > /dev/null 2> bad-flag-err.txt; then fail "a text accepted as on/off"; fi
grep -q 'set_full_mining' bad-flag-err.txt || fail "bad flag error does not name the command"

# An unknown project: a clear error, nothing written, the earlier files untouched.
before=$(md5sum "$json" "$csv" "$xes")
printf '["setupApi", "%s", "default"]\n["start_mining_project", 99]\n' "$URL_A" > bad.script
if "$QUARVEX" --script bad.script > bad-out.txt 2> bad-err.txt; then fail "unknown project accepted"; fi
grep -q '^error: start_mining_project: .*99' bad-err.txt || { cat bad-err.txt >&2; fail "error does not name the project"; }
[[ "$(md5sum "$json" "$csv" "$xes")" == "$before" ]] || fail "earlier files changed"
! grep -rq 'glpat-SWEEP-a-7f3c91\|glpat-SWEEP-b-9d1e04' out.txt err.txt bad-out.txt bad-err.txt || fail "token printed"
echo "script_mining: ok"
