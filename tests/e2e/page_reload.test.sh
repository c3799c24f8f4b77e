#!/usr/bin/env bash
# A reload in the middle of a long mining run (every issue's notes answer slowly): the page shows
# the run again with its progress and Stop, the last connection while the program is busy, and
# the user's choices; Stop still stops it, and nothing of the stopped run is written.
#   page_reload.test.sh QUARVEX_EXECUTABLE SOURCE_DIR
source "$(dirname "$0")/browser_lib.sh" "$1" "$2" page_reload

python3 - "$source_dir/tests/e2e/fixtures/gitlab_dataset.json" "$work/dataset.json" <<'PY'
import copy, json, sys
dataset = json.load(open(sys.argv[1]))
alpha = next(p for p in dataset["projects"] if p["id"] == 7)
first = alpha["issues"][0]
alpha["issues"] = [dict(copy.deepcopy(first), iid=n, id=9000 + n) for n in range(1, 41)]
json.dump(dataset, open(sys.argv[2], "w"))
PY
FAKE_GITLAB_SLOW='400 /issues/[0-9]+/notes' start_fake_gitlab "$work/dataset.json"
start_quarvex QUARVEX_CONNECTIONS=1
node "$source_dir/tests/e2e/page_reload.mjs" "$(page_url)" "$gitlab_url" "$out_dir" || fail "the reload test failed"
wait_for_quarvex_end

grep -q "Stopping the mining of project" "$work/quarvex.log" || fail "no stop line in the log"
logs="$work/run/AnalysisResults/Event_Logs/json"
[[ -z "$(ls -A "$logs" 2>/dev/null)" ]] || fail "the stopped run left event logs: $(ls -A "$logs")"
echo "PASS: the run went on in the reloaded page; screenshots in $out_dir"
