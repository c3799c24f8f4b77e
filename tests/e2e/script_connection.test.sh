#!/usr/bin/env bash
# Script mode end to end: start-up lines and folders, the listings, and clear errors.
source "$(dirname "$0")/lib.sh"

start_fake_gitlab '{"token": "secret-token-1",
  "projects": [{"id": 7, "name": "alpha", "path_with_namespace": "team/alpha"},
               {"id": 8, "name": "beta", "path_with_namespace": "team/beta"},
               {"id": 9, "name": "Überblick Tools", "path_with_namespace": "team/ueberblick", "member": true}],
  "groups": [{"id": 3, "name": "team", "projects": [7, 8]}]}'
cd "$WORK"
printf '[{"url": "%s", "token": "secret-token-1"}]' "$FAKE_URL" > token_info.json

cat > ok.script <<EOF2
["setupApi", "$FAKE_URL", "most"]

["find_project_names_for_gitlab_url", "$FAKE_URL"]
["find_group_names_for_gitlab_url", "$FAKE_URL"]
["search_projects", "$FAKE_URL", "Überblick T", "mine"]
EOF2
"$QUARVEX" --script ok.script > out.txt 2> err.txt || { cat err.txt >&2; fail "script failed"; }
[[ "$(sed -n 1p out.txt)" == "GitLab API connection ready" ]] || fail "first line: $(sed -n 1p out.txt)"
[[ "$(sed -n 2p out.txt)" == "UICommandsReceiver ready" ]] || fail "second line: $(sed -n 2p out.txt)"
[[ $(grep -c '^\["callbackProjects",' out.txt) == 3 ]] || fail "expected three callbackProjects lines"
grep '^\["callbackProjects",' out.txt | head -1 | grep -q '"name":"alpha".*"name":"beta"' || fail "projects not passed on"
grep '^\["callbackProjects",' out.txt | sed -n 2p | grep -q '"name":"team"' || fail "groups not passed on"
grep '^\["callbackProjects",' out.txt | tail -1 | grep -q '^\["callbackProjects",\[{"id":9,"name":"Überblick Tools",.*\],{.*"shown":1' ||
  fail "search answer not passed on: $(tail -1 out.txt)"
for d in Event_Logs/csv Event_Logs/json Event_Logs/xes Git_Infos Wiki_Infos; do
  [[ -d "AnalysisResults/$d" ]] || fail "AnalysisResults/$d missing after start-up"
done
# A second start with the folders present succeeds too.
"$QUARVEX" --script ok.script > /dev/null 2>&1 || fail "second start failed"

# The connection check in script mode: the server and the user, or the reason in the user's words.
URL=$FAKE_URL
start_fake_gitlab '{"token": "other-token", "projects": []}'
printf '[{"url": "%s", "token": "secret-token-1"}, {"url": "%s", "token": "stale-token"}]' "$URL" "$FAKE_URL" > token_info.json
printf '["test_connection", "%s"]\n["test_connection", "%s"]\n["test_connection", "https://elsewhere.example/"]\n' \
  "$URL" "$FAKE_URL" > check.script
"$QUARVEX" --script check.script > check-out.txt 2> check-err.txt || { cat check-err.txt >&2; fail "connection check failed"; }
expect_line check-out.txt "[\"callbackConnectionStatus\",{\"url\":\"$URL\",\"ok\":true,\"version\":\"16.10.0-pre\",\"username\":\"tester\",\"error\":null}]"
grep -q "^\[\"callbackConnectionStatus\",{\"url\":\"$FAKE_URL\",\"ok\":false,.*\"error\":\"[^\"]*token[^\"]*\"}\]$" check-out.txt ||
  { cat check-out.txt >&2; fail "a refused token not told"; }
grep -q '"url":"https://elsewhere.example/","ok":false,.*No valid token found for GitLab Url: https://elsewhere.example/' check-out.txt ||
  fail "a server without a token entry not told"
printf '[{"url": "%s", "token": "secret-token-1"}]' "$URL" > token_info.json

# Unknown command, wrong argument count, a line that is not JSON: exit 1 with the line named.
check_error() {
  local script=$1 expected=$2
  printf '%s\n' "$script" > bad.script
  if "$QUARVEX" --script bad.script > bad-out.txt 2> bad-err.txt; then fail "accepted: $script"; fi
  grep -qF -- "$expected" bad-err.txt || { cat bad-err.txt >&2; fail "no '$expected' for: $script"; }
}
check_error '["no_such_command"]' 'error: no_such_command: unknown command: no_such_command'
check_error '["setupApi", "x"]' 'error: setupApi: setupApi takes 2 argument(s), got 1'
check_error '["search_projects", "u", "x", "theirs"]' 'error: search_projects: scope must be "mine", "all"'
check_error '{"command": 1}' 'error: line 1: line 1 is not a JSON array'
check_error '["setupApi", ' 'error: line 1: line 1 is not JSON (parse error at line 1, column '
# A server without a token entry: the message names the URL and never shows a token.
check_error '["setupApi", "https://elsewhere.example/", "most"]' \
  'error: setupApi: No valid token found for GitLab Url: https://elsewhere.example/'
if grep -rqE "secret-token-1|stale-token" out.txt err.txt bad-out.txt bad-err.txt check-out.txt check-err.txt; then fail "token printed"; fi
echo "script_connection: ok"
