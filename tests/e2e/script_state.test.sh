#!/usr/bin/env bash
# Script mode: get_state tells what the program holds (and whether the git folder is the
# project's clone), list_event_logs what was mined before.
source "$(dirname "$0")/lib.sh"

start_fake_gitlab '{"token": "secret-token-2", "projects": [{"id": 7, "name": "alpha", "issues": [],
  "http_url_to_repo": "https://gitlab.example.com/team/alpha.git", "web_url": "https://gitlab.example.com/team/alpha"}]}'
cd "$WORK"
printf '[{"url": "%s", "token": "secret-token-2"}]' "$FAKE_URL" > token_info.json
mkdir -p AnalysisResults/Event_Logs/json
printf '{"_analysis_date": "x"}' > "AnalysisResults/Event_Logs/json/Event_Logs_alpha_7.json"
touch -d '2024-02-29 12:00:00 UTC' "AnalysisResults/Event_Logs/json/Event_Logs_alpha_7.json"

cat > state.script <<EOF2
["get_state"]
["setupApi", "$FAKE_URL", "most"]
["get_state"]
["list_event_logs"]
EOF2
"$QUARVEX" --script state.script > out.txt 2> err.txt || { cat err.txt >&2; fail "script failed"; }
expect_line out.txt '["callbackState",{"server":"","branchAnalysis":"default","connected":false,"gitFolder":"","wikiFolder":"","gitFolderIsProjectClone":null,"demo":false,"sampleServer":"","tokenFile":true}]'
expect_line out.txt "[\"callbackState\",{\"server\":\"$FAKE_URL\",\"branchAnalysis\":\"most\",\"connected\":true,\"gitFolder\":\"\",\"wikiFolder\":\"\",\"gitFolderIsProjectClone\":null,\"demo\":false,\"sampleServer\":\"\",\"tokenFile\":true}]"
expect_line out.txt '["callbackEventLogs",[{"file":"Event_Logs_alpha_7.json","project":"alpha","projectId":"7","minedAt":"2024-02-29T12:00:00Z","bytes":23}]]'

# Started where no token file is, the page is told so (and offers the sample server).
mkdir -p "$WORK/no-tokens"
(cd "$WORK/no-tokens" && "$QUARVEX" --script - <<< '["get_state"]') > no-tokens.txt 2> err.txt || { cat err.txt >&2; fail "script failed"; }
grep -q '"tokenFile":false}]$' no-tokens.txt || fail "no tokenFile:false without a token file: $(cat no-tokens.txt)"

# After a single-project analysis the state tells whether the git folder is the project's clone.
git init -q -b main clone
git -C clone -c user.name=Ann -c user.email=ann@example.com commit -q --allow-empty -m "Start"
printf '#!/bin/sh\necho "%s"\n' "$WORK/clone" > dialog.sh
chmod +x dialog.sh
cat > clone.script <<EOF2
["setupApi", "$FAKE_URL", "default"]
["select_git_path"]
["get_state"]
["start_mining_project", 7]
["start_single_project_analysis", 7]
["get_state"]
EOF2
clone_state() { grep '^\["callbackState"' "$1" | sed -n "$2p" | grep -o '"gitFolderIsProjectClone":[a-z]*'; }
for case in "git@gitlab.example.com:team/alpha.git true" "https://gitlab.example.com/team/fork.git false"; do
  read -r remote expected <<< "$case"
  git -C clone remote remove origin 2>/dev/null || true
  git -C clone remote add origin "$remote"
  QUARVEX_FOLDER_DIALOG="$WORK/dialog.sh" "$QUARVEX" --script clone.script > clone-out.txt 2> clone-err.txt \
    || { cat clone-err.txt >&2; fail "clone script failed"; }
  [[ "$(clone_state clone-out.txt 1)" == '"gitFolderIsProjectClone":null' ]] || fail "a verdict before any analysis"
  [[ "$(clone_state clone-out.txt 2)" == "\"gitFolderIsProjectClone\":$expected" ]] \
    || fail "remote $remote: $(clone_state clone-out.txt 2), expected $expected"
done
! grep -q secret-token-2 out.txt err.txt clone-out.txt clone-err.txt || fail "token printed"
echo "script_state: ok"
