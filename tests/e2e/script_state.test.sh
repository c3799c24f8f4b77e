#!/usr/bin/env bash
# Script mode: get_state tells what the program holds, list_event_logs what was mined before.
source "$(dirname "$0")/lib.sh"

start_fake_gitlab '{"token": "secret-token-2", "projects": [{"id": 7, "name": "alpha"}]}'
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
expect_line out.txt '["callbackState",{"server":"","branchAnalysis":"default","connected":false,"gitFolder":"","wikiFolder":""}]'
expect_line out.txt "[\"callbackState\",{\"server\":\"$FAKE_URL\",\"branchAnalysis\":\"most\",\"connected\":true,\"gitFolder\":\"\",\"wikiFolder\":\"\"}]"
expect_line out.txt '["callbackEventLogs",[{"file":"Event_Logs_alpha_7.json","project":"alpha","projectId":"7","minedAt":"2024-02-29T12:00:00Z","bytes":23}]]'
! grep -q secret-token-2 out.txt err.txt || fail "token printed"
echo "script_state: ok"
