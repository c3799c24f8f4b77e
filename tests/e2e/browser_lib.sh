# Shared set-up of the browser tests: source it with the test's name after $1 = quarvex, $2 = source dir.
#   source browser_lib.sh NAME   -> quarvex, source_dir, fake_gitlab, out_dir, work; fail, wait_for,
#                                   prepare_folder_dialog, run_page_script NAME,
#                                   start_fake_gitlab DATASET_FILE, start_quarvex [VAR=VALUE...],
#                                   start_demo_quarvex [VAR=VALUE...] -> demo_folder,
#                                   wait_for_quarvex_end
set -euo pipefail
quarvex=$(realpath "$1")
source_dir=$(realpath "$2")
fake_gitlab="$(dirname "$quarvex")/tests/fake_gitlab"
out_dir="$source_dir/test-output/$3"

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

# Waits up to $1 tenths of a second for the command after it to succeed.
wait_for() {
  local tenths=$1; shift
  for ((i = 0; i < tenths; i++)); do "$@" && return 0; sleep 0.1; done
  return 1
}

[[ -x "$fake_gitlab" ]] || fail "no fake GitLab at $fake_gitlab"
command -v chromium >/dev/null || command -v chromium-browser >/dev/null || fail "no chromium on PATH"
[[ -d "$source_dir/tests/e2e/node_modules/playwright-core" ]] || fail "playwright-core missing: run scripts/install-deps --test"

# Serves DATASET_FILE; sets gitlab_url and writes its token_info.json into $work/run.
start_fake_gitlab() {
  "$fake_gitlab" "$1" "$work/gitlab.port" > "$work/fake_gitlab.log" 2>&1 &
  fake_pid=$!
  wait_for 100 test -s "$work/gitlab.port" || fail "the fake GitLab did not start"
  gitlab_url="http://127.0.0.1:$(cat "$work/gitlab.port")/"
  mkdir -p "$work/run"
  printf '[{"url": "%s", "token": "glpat-e2e-token"}]\n' "$gitlab_url" > "$work/run/token_info.json"
}

free_port() { node -e 'const s = require("net").createServer(); s.listen(0, "127.0.0.1", () => { console.log(s.address().port); s.close(); });'; }

page_url() { grep -oE "http://127\.0\.0\.1:$port/index\.html\?ticket=[0-9a-f]{32}" "$work/quarvex.log" | head -n 1; }
has_page_url() { [[ -n "$(page_url)" ]]; }

# Starts quarvex --no-browser in $work/run with the given environment; waits for the page address.
start_quarvex() {
  port=$(free_port)
  (cd "$work/run" && exec env "$@" "$quarvex" --no-browser --port "$port" --web "$source_dir/web") > "$work/quarvex.log" 2>&1 &
  quarvex_pid=$!
  wait_for 300 has_page_url || fail "Quarvex printed no page address"
  rm -rf "$out_dir"
  mkdir -p "$out_dir"
}

# Starts `quarvex --demo` from $work/home/quarvex (HOME=$work/home) with the given environment;
# sets demo_folder and waits for the page address.
start_demo_quarvex() {
  local home="$work/home"
  mkdir -p "$home/quarvex"
  demo_folder="$home/quarvex-demo"
  port=$(free_port)
  (cd "$home/quarvex" && exec env HOME="$home" "$@" "$quarvex" --demo --no-browser --port "$port" --web "$source_dir/web") \
    > "$work/quarvex.log" 2>&1 &
  quarvex_pid=$!
  wait_for 600 has_page_url || fail "Quarvex printed no page address"
  rm -rf "$out_dir"
  mkdir -p "$out_dir"
}

# The browser is gone: Quarvex must notice and end on its own, with status 0.
wait_for_quarvex_end() {
  wait_for 300 bash -c "! kill -0 $quarvex_pid 2>/dev/null" || fail "Quarvex still runs after the page closed"
  local status=0
  wait "$quarvex_pid" || status=$?
  quarvex_pid=""
  [[ $status -eq 0 ]] || fail "Quarvex ended with status $status"
}

# A local clone for the folder picker, chosen by a stand-in for the native dialog: sets repo and
# dialog (pass QUARVEX_FOLDER_DIALOG="$dialog" to start_quarvex).
prepare_folder_dialog() {
  repo="$work/alpha-repo"
  git init -q -b main "$repo"
  git -C "$repo" -c user.name="Ada Park" -c user.email=ada@example.com commit -q --allow-empty -m "Start"
  dialog="$work/dialog.sh"
  printf '#!/bin/sh\necho "%s"\n' "$repo" > "$dialog"
  chmod +x "$dialog"
}

# The page scripts' whole run: the fake GitLab with the shared dataset, the folder dialog,
# Quarvex, then `node SCRIPT.mjs PAGE_URL GITLAB_URL SCREENSHOT_DIR FIXTURE_DIR GIT_REPO`.
run_page_script() {
  start_fake_gitlab "$source_dir/tests/e2e/fixtures/gitlab_dataset.json"
  prepare_folder_dialog
  start_quarvex QUARVEX_FOLDER_DIALOG="$dialog"
  node "$source_dir/tests/e2e/$1.mjs" "$(page_url)" "$gitlab_url" "$out_dir" "$source_dir/tests/e2e/fixtures" "$repo" \
    || fail "the $1 test failed"
  wait_for_quarvex_end
  echo "PASS: $1; screenshots in $out_dir"
}
