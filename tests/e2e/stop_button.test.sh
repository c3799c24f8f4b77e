#!/usr/bin/env bash
# The Stop button in headless chromium: a single-project analysis whose gitinspector (a slow
# stand-in with a child of its own, as the real one runs git) is stopped from the page. The page
# says stopped, the tool's whole process group is gone, no report of the stopped run is left,
# and the next command runs.
#   stop_button.test.sh QUARVEX_EXECUTABLE SOURCE_DIR
source "$(dirname "$0")/browser_lib.sh" "$1" "$2" stop_button

pid_file="$work/gitinspector.pid"
# Should the stop fail, the stand-in's group must not outlive the test.
end_stand_in() {
  if [[ -s "$pid_file" ]]; then kill -KILL -- "-$(cat "$pid_file")" 2>/dev/null || true; fi
  cleanup
}
trap end_stand_in EXIT

slow="$work/slow-gitinspector.sh"
cat > "$slow" <<SCRIPT
#!/bin/sh
printf '{"partial": '
sleep 300 &
echo \$\$ > "$pid_file.new" && mv "$pid_file.new" "$pid_file"
wait
SCRIPT
chmod +x "$slow"

start_fake_gitlab "$source_dir/tests/e2e/fixtures/gitlab_dataset.json"
prepare_folder_dialog
start_quarvex QUARVEX_FOLDER_DIALOG="$dialog" QUARVEX_GITINSPECTOR="$slow"
node "$source_dir/tests/e2e/stop_button.mjs" "$(page_url)" "$gitlab_url" "$out_dir" "$pid_file" \
  || fail "the stop button test failed"
wait_for_quarvex_end

reports="$work/run/AnalysisResults/Git_Infos"
[[ -d "$reports" ]] || fail "no report folder"
[[ -z "$(ls -A "$reports")" ]] || fail "the stopped run left files: $(ls -A "$reports")"
grep -q "Stopping the analysis of project 7 at its next request" "$work/quarvex.log" || fail "no stop line in the log"
echo "PASS: stopped from the page; screenshots in $out_dir"
