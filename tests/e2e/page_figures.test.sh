#!/usr/bin/env bash
# The demo's figures, drill-downs, time-box trends, per-person charts and tables in a browser,
# at 1440 and 1024 px in both schemes; screenshots in test-output/page_figures.
#   page_figures.test.sh QUARVEX_EXECUTABLE SOURCE_DIR
source "$(dirname "$0")/browser_lib.sh" "$1" "$2" page_figures

home="$work/home"
mkdir -p "$home/quarvex"
port=$(node -e 'const s = require("net").createServer(); s.listen(0, "127.0.0.1", () => { console.log(s.address().port); s.close(); });')
(cd "$home/quarvex" && exec env HOME="$home" "$quarvex" --demo --no-browser --port "$port" --web "$source_dir/web") \
  > "$work/quarvex.log" 2>&1 &
quarvex_pid=$!
wait_for 600 has_page_url || fail "Quarvex printed no page address"
rm -rf "$out_dir"
mkdir -p "$out_dir"
node "$source_dir/tests/e2e/page_figures.mjs" "$(page_url)" "$out_dir" || fail "the page figures test failed"
wait_for_quarvex_end
echo "PASS: page_figures; screenshots in $out_dir"
