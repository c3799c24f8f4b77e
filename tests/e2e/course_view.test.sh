#!/usr/bin/env bash
# The course table in demo mode: the sample course group mined, its table per sprint checked against
# the sample server's answers, sorted, a cell opened, and the tutor left out through the settings.
#   course_view.test.sh QUARVEX_EXECUTABLE SOURCE_DIR
source "$(dirname "$0")/browser_lib.sh" "$1" "$2" course_view

home="$work/home"
mkdir -p "$home/quarvex"
port=$(node -e 'const s = require("net").createServer(); s.listen(0, "127.0.0.1", () => { console.log(s.address().port); s.close(); });')
(cd "$home/quarvex" && exec env HOME="$home" "$quarvex" --demo --no-browser --port "$port" --web "$source_dir/web") \
  > "$work/quarvex.log" 2>&1 &
quarvex_pid=$!
wait_for 600 has_page_url || fail "Quarvex printed no page address"
rm -rf "$out_dir"
mkdir -p "$out_dir"
node "$source_dir/tests/e2e/course_view.mjs" "$(page_url)" "$home/quarvex-demo" "$out_dir" || fail "the course page test failed"
wait_for_quarvex_end
echo "PASS: course_view; screenshots in $out_dir"
