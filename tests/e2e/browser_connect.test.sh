#!/usr/bin/env bash
# The page in headless chromium against a fake GitLab: wait for a confirmed connection, connect
# (and see a refused token explained), list projects and groups, search them as the user types,
# see a failed command reported, reload, see a second browser refused the same address, close the
# page, and Quarvex ends by itself.
#   browser_connect.test.sh QUARVEX_EXECUTABLE SOURCE_DIR
source "$(dirname "$0")/browser_lib.sh" "$1" "$2" browser_connect

cat > "$work/dataset.json" <<'JSON'
{
  "token": "glpat-e2e-token",
  "projects": [
    {"id": 7, "name": "alpha", "path_with_namespace": "team/alpha", "member": true},
    {"id": 12, "name": "Beta Tools", "path_with_namespace": "team/beta-tools", "member": true},
    {"id": 21, "name": "Beta public", "path_with_namespace": "others/beta-public"},
    {"id": 22, "name": "Übersicht Wiki", "path_with_namespace": "team/uebersicht", "member": true}
  ],
  "groups": [{"id": 3, "name": "team", "full_path": "team", "projects": [7, 12], "member": true}]
}
JSON
start_fake_gitlab "$work/dataset.json"
# The same server under another name, with a token it refuses.
printf '[{"url": "%s", "token": "glpat-e2e-token"}, {"url": "%s", "token": "glpat-revoked"}]\n' \
  "$gitlab_url" "${gitlab_url/127.0.0.1/localhost}" > "$work/run/token_info.json"
start_quarvex
node "$source_dir/tests/e2e/browser_connect.mjs" "$(page_url)" "$gitlab_url" "$out_dir" || fail "the page test failed"

wait_for_quarvex_end
grep -q "GitLab API connection ready" "$work/quarvex.log" || fail "no start-up line"
ticket=$(page_url | sed 's/.*ticket=//')
[[ $(grep -c "$ticket" "$work/quarvex.log") -eq 1 ]] || fail "the ticket appears in the log beyond the page address"
grep -q "quarvex_session" "$work/quarvex.log" && fail "the session cookie appears in the log"
# What the page kept is in the working folder, open to the user only.
[[ $(stat -c %a "$work/run/.quarvex-page") == 700 ]] || fail "the page's store is open to others"
grep -q "$gitlab_url" "$work/run/.quarvex-page/quarvex-recent-urls.json" || fail "the page kept no recent server"
echo "PASS: projects and groups listed in the page; screenshots in $out_dir"
