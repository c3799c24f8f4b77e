#!/usr/bin/env bash
# The dashboard in headless chromium against a fake GitLab: connect, find, mine, time boxes,
# a real analysis, results drawn from sample payloads, errors in place.
#   dashboard.test.sh QUARVEX_EXECUTABLE SOURCE_DIR
source "$(dirname "$0")/browser_lib.sh" "$1" "$2" dashboard

start_fake_gitlab "$source_dir/tests/e2e/fixtures/gitlab_dataset.json"

prepare_folder_dialog
start_quarvex QUARVEX_FOLDER_DIALOG="$dialog"
node "$source_dir/tests/e2e/dashboard.mjs" "$(page_url)" "$gitlab_url" "$out_dir" "$source_dir/tests/e2e/fixtures" "$repo" \
  || fail "the dashboard test failed"

wait_for_quarvex_end
echo "PASS: dashboard; screenshots in $out_dir"
