#!/usr/bin/env bash
# The page in headless chromium against a fake GitLab: connect, list projects and groups, see a
# failed command reported, close the page, and Quarvex ends by itself.
#   browser_connect.test.sh QUARVEX_EXECUTABLE SOURCE_DIR
set -euo pipefail
quarvex=$(realpath "$1")
source_dir=$(realpath "$2")
fake_gitlab="$(dirname "$quarvex")/tests/fake_gitlab"
out_dir="$source_dir/test-output/browser_connect"

work=$(mktemp -d)
fake_pid=""
quarvex_pid=""
cleanup() {
  [[ -n "$quarvex_pid" ]] && kill "$quarvex_pid" 2>/dev/null || true
  [[ -n "$fake_pid" ]] && kill "$fake_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  for log in "$work"/*.log; do [[ -f "$log" ]] && { echo "--- $log" >&2; cat "$log" >&2; }; done
  exit 1
}

# Waits up to $1 tenths of a second for the command after it to succeed.
wait_for() {
  local tenths=$1; shift
  for ((i = 0; i < tenths; i++)); do "$@" && return 0; sleep 0.1; done
  return 1
}

[[ -x "$fake_gitlab" ]] || fail "no fake GitLab at $fake_gitlab"
command -v chromium >/dev/null || command -v chromium-browser >/dev/null || fail "no chromium on PATH"
[[ -d "$source_dir/tests/e2e/node_modules/playwright-core" ]] || fail "playwright-core missing: run scripts/install-deps --test"

cat > "$work/dataset.json" <<'JSON'
{
  "token": "glpat-e2e-token",
  "projects": [
    {"id": 7, "name": "alpha", "path_with_namespace": "team/alpha"},
    {"id": 12, "name": "Beta Tools", "path_with_namespace": "team/beta-tools"}
  ],
  "groups": [{"id": 3, "name": "team", "full_path": "team", "projects": [7, 12]}]
}
JSON
"$fake_gitlab" "$work/dataset.json" "$work/gitlab.port" > "$work/fake_gitlab.log" 2>&1 &
fake_pid=$!
wait_for 100 test -s "$work/gitlab.port" || fail "the fake GitLab did not start"
gitlab_url="http://127.0.0.1:$(cat "$work/gitlab.port")/"

mkdir -p "$work/run"
printf '[{"url": "%s", "token": "glpat-e2e-token"}]\n' "$gitlab_url" > "$work/run/token_info.json"
port=$(node -e 'const s = require("net").createServer(); s.listen(0, "127.0.0.1", () => { console.log(s.address().port); s.close(); });')

(cd "$work/run" && exec "$quarvex" --no-browser --port "$port" --web "$source_dir/web") > "$work/quarvex.log" 2>&1 &
quarvex_pid=$!
page_url() { grep -oE "http://127\.0\.0\.1:$port/index\.html#key=[0-9a-f]{32}" "$work/quarvex.log" | head -n 1; }
has_page_url() { [[ -n "$(page_url)" ]]; }
wait_for 300 has_page_url || fail "Quarvex printed no page address"

mkdir -p "$out_dir"
node "$source_dir/tests/e2e/browser_connect.mjs" "$(page_url)" "$gitlab_url" "$out_dir" || fail "the page test failed"

# The browser is gone: Quarvex must notice and end on its own.
wait_for 300 bash -c "! kill -0 $quarvex_pid 2>/dev/null" || fail "Quarvex still runs after the page closed"
status=0
wait "$quarvex_pid" || status=$?
quarvex_pid=""
[[ $status -eq 0 ]] || fail "Quarvex ended with status $status"
grep -q "GitLab API connection ready" "$work/quarvex.log" || fail "no start-up line"
key=$(page_url | sed 's/.*key=//')
[[ $(grep -c "$key" "$work/quarvex.log") -eq 1 ]] || fail "the key appears in the log beyond the page address"
echo "PASS: projects and groups listed in the page; screenshots in $out_dir"
