#!/usr/bin/env bash
# Demo mode end to end: `quarvex --demo --no-browser` started where no token_info.json exists,
# then the page connects to the sample server, mines, analyses and downloads, checked against
# the sample server's answers and the sample clone's history. A second start reuses the clones
# and leaves a token file of the user's untouched.
#   demo_mode.test.sh QUARVEX_EXECUTABLE SOURCE_DIR
source "$(dirname "$0")/browser_lib.sh" "$1" "$2" demo_mode

home="$work/home"
started_in="$home/quarvex"
demo="$home/quarvex-demo"
mkdir -p "$started_in"

# Starts Quarvex from $started_in with the options given; waits for its page address.
start_in_folder() {
  port=$(node -e 'const s = require("net").createServer(); s.listen(0, "127.0.0.1", () => { console.log(s.address().port); s.close(); });')
  (cd "$started_in" && exec env HOME="$home" "$quarvex" "$@" --no-browser --port "$port" --web "$source_dir/web") \
    > "$work/quarvex.log" 2>&1 &
  quarvex_pid=$!
  wait_for 600 has_page_url || fail "Quarvex printed no page address"
}
start_demo() { start_in_folder --demo; }

[[ -z "$(find "$work" -name token_info.json)" ]] || fail "a token_info.json exists before the start"
start_demo
[[ -f "$demo/token_info.json" ]] || fail "no token_info.json in the demo folder"
[[ ! -e "$started_in/token_info.json" && ! -e "$started_in/AnalysisResults" ]] || fail "demo mode wrote into the folder it was started from"
rm -rf "$out_dir"
mkdir -p "$out_dir"
node "$source_dir/tests/e2e/demo_mode.mjs" full "$(page_url)" "$demo" "$out_dir" || fail "the demo page test failed"
wait_for_quarvex_end
[[ -s "$demo/AnalysisResults/Event_Logs/json/Event_Logs_tidepool_101.json" ]] || fail "no event log in the demo folder"
[[ -s "$demo/AnalysisResults/Event_Logs/csv/Event_Logs_beacon_102.csv" ]] || fail "no activity log of the second project"
[[ ! -e "$started_in/AnalysisResults" ]] || fail "results were written outside the demo folder"
head_before=$(git -C "$demo/tidepool" rev-parse HEAD)

# Without a token file the page offers the sample server: its button starts a demo Quarvex of
# its own and the page moves there; both end once the browser has gone.
start_in_folder
demo_page=$(node "$source_dir/tests/e2e/demo_mode.mjs" offer "$(page_url)" "$demo" "$out_dir") || fail "the sample offer failed"
wait_for_quarvex_end
[[ "$demo_page" == http://127.0.0.1:* ]] || fail "no demo page address: $demo_page"
wait_for 300 bash -c "! curl -s -o /dev/null '$demo_page'" || fail "the demo Quarvex still serves $demo_page after its page closed"
# Its folder is free again once it has ended: the next demo works there, not in a second one.
wait_for 300 flock -n "$demo/.quarvex-demo.lock" true || fail "the demo Quarvex of the offer did not end"
[[ ! -e "$started_in/token_info.json" ]] || fail "the offer wrote a token file where Quarvex was started"

# Second start: the user now has a token file of their own, unreadable to make any read fail.
printf '[{"url": "https://gitlab.example.com/", "token": "glpat-users-own"}]\n' > "$started_in/token_info.json"
touch -d '2026-01-02 03:04:05' "$started_in/token_info.json"
chmod 000 "$started_in/token_info.json"
before=$(stat -c '%a %s %Y' "$started_in/token_info.json")
first_url=$(node -e 'console.log(JSON.parse(require("fs").readFileSync(process.argv[1]))[0].url)' "$demo/token_info.json")
start_demo
second_url=$(node -e 'console.log(JSON.parse(require("fs").readFileSync(process.argv[1]))[0].url)' "$demo/token_info.json")
[[ "$second_url" != "$first_url" ]] || fail "the demo token file still names the first start's server"
[[ "$(git -C "$demo/tidepool" config remote.origin.url)" == "${second_url}harbor-lab/tidepool.git" ]] \
  || fail "the sample clone's origin does not name the new server"
node "$source_dir/tests/e2e/demo_mode.mjs" again "$(page_url)" "$demo" "$out_dir" || fail "the second demo start failed"
wait_for_quarvex_end
[[ "$(git -C "$demo/tidepool" rev-parse HEAD)" == "$head_before" ]] || fail "the second start remade the sample clone"
[[ "$(stat -c '%a %s %Y' "$started_in/token_info.json")" == "$before" ]] || fail "the user's token file was touched"
chmod 600 "$started_in/token_info.json"
grep -q glpat-users-own "$started_in/token_info.json" || fail "the user's token file changed"
echo "PASS: demo_mode; screenshots in $out_dir"
