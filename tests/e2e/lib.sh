# Shared helpers of the shell end-to-end tests. Each test gets $1 = quarvex, $2 = source dir.
set -euo pipefail
QUARVEX=$1
FAKE_GITLAB="$(dirname "$QUARVEX")/tests/fake_gitlab"
# E2E_KEEP_WORK_IN=DIR: the scenario works below DIR and leaves its files for a later look.
WORK=$(mktemp -d ${E2E_KEEP_WORK_IN:+-p "$E2E_KEEP_WORK_IN"})
# gitinspector's blame cache stays inside the scenario, never in the real home.
export XDG_CACHE_HOME="$WORK/cache"
FAKE_PIDS=()

cleanup() {
  for pid in "${FAKE_PIDS[@]}"; do kill "$pid" 2>/dev/null || true; done
  [[ -n "${E2E_KEEP_WORK_IN:-}" ]] || rm -rf "$WORK"
}
trap cleanup EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

# start_fake_gitlab DATASET_JSON -> sets FAKE_URL to its base URL
start_fake_gitlab() {
  local dataset="$WORK/dataset-$RANDOM.json" portfile="$WORK/port-$RANDOM"
  printf '%s' "$1" > "$dataset"
  "$FAKE_GITLAB" "$dataset" "$portfile" </dev/null >/dev/null 2>&1 &
  FAKE_PIDS+=($!)
  for _ in $(seq 1 100); do [[ -s "$portfile" ]] && break; sleep 0.05; done
  [[ -s "$portfile" ]] || fail "fake GitLab did not start"
  FAKE_URL="http://127.0.0.1:$(cat "$portfile")/"
}

# expect_line FILE TEXT: FILE holds a line exactly equal to TEXT
expect_line() { grep -qxF -- "$2" "$1" || { cat "$1" >&2; fail "missing line: $2"; }; }
