#!/usr/bin/env bash
# Script mode: mine one project, then a list over two servers; files and progress lines.
source "$(dirname "$0")/lib.sh"

project='{"id": 7, "name": "Team Board", "path_with_namespace": "team/board",
  "issues": [{"iid": 1, "project_id": 7, "title": "First", "description": "Läuft",
    "state": "closed", "created_at": "2024-01-02T10:00:00.000+01:00",
    "updated_at": "2024-01-03T10:00:00.000Z", "closed_at": "2024-01-03T10:00:00.000Z",
    "author": {"name": "Jürgen"}, "user_notes_count": 1, "has_tasks": false,
    "task_completion_status": {"count": 0, "completed_count": 0}, "labels": [],
    "assignee": null, "milestone": null,
    "notes": [{"id": 10, "body": "Looks good, \"really\"", "system": false,
               "created_at": "2024-01-02T11:00:00.000Z", "author": {"name": "Jürgen"}}],
    "participants": [{"name": "Jürgen"}]}],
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
expect_line out.txt "Start mining project: 7"
expect_line out.txt "saving json file at $json"
expect_line out.txt "saving csv file at $csv"
expect_line out.txt "Start mining project: 12"
[[ $(grep -c '^Start mining project: 7$' out.txt) == 2 ]] || fail "project 7 should be mined twice"
grep -q 'issue 1 of 1' err.txt || fail "no issue progress on standard error"
grep -q '"_author": "J\\u00fcrgen"' "$json" || fail "non-ASCII name not escaped in JSON"
[[ "$(sed -n 2p "$json")" == '    "_analysis_date": '* ]] || fail "event log does not start with _analysis_date"
printf 'ID,Activity,Time,Actor\r\n1,created,2024-01-02 09:00:00.000,Jürgen\r\n1,commented on,2024-01-02 11:00:00.000,Jürgen\r\n' > expected.csv
cmp -s expected.csv "$csv" || { od -c "$csv" | head -20 >&2; fail "CSV differs"; }
[[ -f "$WORK/AnalysisResults/Event_Logs/csv/Event_Logs_other_12.csv" ]] || fail "second server's project not mined"
python3 -c "import json,sys; json.load(open(sys.argv[1]))" "$json" || fail "event log is not JSON"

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
QUARVEX_FULL_MINING=1 "$QUARVEX" --script full.script > full-out.txt 2> full-err.txt || fail "full mining failed"
! grep -q 'reused' full-out.txt || fail "QUARVEX_FULL_MINING=1 still reused stored issues"
printf '["set_full_mining", "yes"]\n' > bad-flag.script
if "$QUARVEX" --script bad-flag.script > /dev/null 2> bad-flag-err.txt; then fail "a text accepted as on/off"; fi
grep -q 'set_full_mining' bad-flag-err.txt || fail "bad flag error does not name the command"

# An unknown project: a clear error, nothing written, the earlier files untouched.
before=$(md5sum "$json" "$csv")
printf '["setupApi", "%s", "default"]\n["start_mining_project", 99]\n' "$URL_A" > bad.script
if "$QUARVEX" --script bad.script > bad-out.txt 2> bad-err.txt; then fail "unknown project accepted"; fi
grep -q '^error: start_mining_project: .*99' bad-err.txt || { cat bad-err.txt >&2; fail "error does not name the project"; }
[[ "$(md5sum "$json" "$csv")" == "$before" ]] || fail "earlier files changed"
! grep -rq 'glpat-SWEEP-a-7f3c91\|glpat-SWEEP-b-9d1e04' out.txt err.txt bad-out.txt bad-err.txt || fail "token printed"
echo "script_mining: ok"
