#!/usr/bin/env bash
# The dashboard's render-time ratio in headless chromium, printed as one line.
#   bench/dashboard_bench.sh [QUARVEX_EXECUTABLE]   (default: build/bench/quarvex, else build/dev/quarvex)
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/.." && pwd)
quarvex=${1:-${BENCH_BUILD_DIR:+$BENCH_BUILD_DIR/quarvex}}
if [[ -z "$quarvex" ]]; then
  for candidate in build/bench/quarvex build/dev/quarvex build/release/quarvex; do
    [[ -x "$source_dir/$candidate" ]] && { quarvex="$source_dir/$candidate"; break; }
  done
fi
[[ -x "$quarvex" ]] || { echo "dashboard_bench: no quarvex executable; build first" >&2; exit 1; }
[[ -d "$source_dir/tests/e2e/node_modules/playwright-core" ]] || { echo "dashboard_bench: run scripts/install-deps --test" >&2; exit 1; }

work=$(mktemp -d)
quarvex_pid=""
cleanup() {
  [[ -n "$quarvex_pid" ]] && kill "$quarvex_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

port=$(node -e 'const s = require("net").createServer(); s.listen(0, "127.0.0.1", () => { console.log(s.address().port); s.close(); });')
(cd "$work" && exec "$quarvex" --no-browser --port "$port" --web "$source_dir/web") > "$work/quarvex.log" 2>&1 &
quarvex_pid=$!
url=""
for _ in $(seq 1 300); do
  url=$(grep -oE "http://127\.0\.0\.1:$port/index\.html\?ticket=[0-9a-f]{32}" "$work/quarvex.log" | head -n 1 || true)
  [[ -n "$url" ]] && break
  sleep 0.1
done
[[ -n "$url" ]] || { echo "dashboard_bench: Quarvex printed no page address" >&2; cat "$work/quarvex.log" >&2; exit 1; }
node "$source_dir/bench/dashboard_bench.mjs" "$url" "$source_dir/tests/e2e/fixtures"
