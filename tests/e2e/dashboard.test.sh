#!/usr/bin/env bash
# The dashboard in headless chromium against a fake GitLab: connect, find, mine (when the
# command exists), time boxes, analysis results drawn from sample payloads, errors in place.
#   dashboard.test.sh QUARVEX_EXECUTABLE SOURCE_DIR
set -euo pipefail
quarvex=$(realpath "$1")
source_dir=$(realpath "$2")
fake_gitlab="$(dirname "$quarvex")/tests/fake_gitlab"
out_dir="$source_dir/test-output/dashboard"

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
  for log in "$work"/*.log; do [[ -f "$log" ]] && { echo "--- $log" >&2; tail -n 40 "$log" >&2; }; done
  exit 1
}

wait_for() {
  local tenths=$1; shift
  for ((i = 0; i < tenths; i++)); do "$@" && return 0; sleep 0.1; done
  return 1
}

[[ -x "$fake_gitlab" ]] || fail "no fake GitLab at $fake_gitlab"
command -v chromium >/dev/null || command -v chromium-browser >/dev/null || fail "no chromium on PATH"
[[ -d "$source_dir/tests/e2e/node_modules/playwright-core" ]] || fail "playwright-core missing: run scripts/install-deps --test"

"$fake_gitlab" "$source_dir/tests/e2e/fixtures/gitlab_dataset.json" "$work/gitlab.port" > "$work/fake_gitlab.log" 2>&1 &
fake_pid=$!
wait_for 100 test -s "$work/gitlab.port" || fail "the fake GitLab did not start"
gitlab_url="http://127.0.0.1:$(cat "$work/gitlab.port")/"

# A local clone for the folder picker, chosen by a stand-in for the native dialog.
repo="$work/alpha-repo"
git init -q -b main "$repo"
git -C "$repo" -c user.name="Ada Park" -c user.email=ada@example.com commit -q --allow-empty -m "Start"
printf '#!/bin/sh\necho "%s"\n' "$repo" > "$work/dialog.sh"
chmod +x "$work/dialog.sh"

mkdir -p "$work/run"
printf '[{"url": "%s", "token": "glpat-e2e-token"}]\n' "$gitlab_url" > "$work/run/token_info.json"
port=$(node -e 'const s = require("net").createServer(); s.listen(0, "127.0.0.1", () => { console.log(s.address().port); s.close(); });')

(cd "$work/run" && QUARVEX_FOLDER_DIALOG="$work/dialog.sh" exec "$quarvex" --no-browser --port "$port" --web "$source_dir/web") > "$work/quarvex.log" 2>&1 &
quarvex_pid=$!
page_url() { grep -oE "http://127\.0\.0\.1:$port/index\.html#key=[0-9a-f]{32}" "$work/quarvex.log" | head -n 1; }
has_page_url() { [[ -n "$(page_url)" ]]; }
wait_for 300 has_page_url || fail "Quarvex printed no page address"

rm -rf "$out_dir"
mkdir -p "$out_dir"
node "$source_dir/tests/e2e/dashboard.mjs" "$(page_url)" "$gitlab_url" "$out_dir" "$source_dir/tests/e2e/fixtures" "$repo" \
  || fail "the dashboard test failed"

wait_for 300 bash -c "! kill -0 $quarvex_pid 2>/dev/null" || fail "Quarvex still runs after the page closed"
status=0
wait "$quarvex_pid" || status=$?
quarvex_pid=""
[[ $status -eq 0 ]] || fail "Quarvex ended with status $status"
echo "PASS: dashboard; screenshots in $out_dir"
