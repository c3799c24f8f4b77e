#!/usr/bin/env bash
# The issue explorer in headless chromium against a fake GitLab: mine and analyse a project, then
# filter its issues, open the issues behind a chart's bar, and follow a row to its server.
#   issue_explorer.test.sh QUARVEX_EXECUTABLE SOURCE_DIR
source "$(dirname "$0")/browser_lib.sh" "$1" "$2" issue_explorer
start_fake_gitlab "$source_dir/tests/e2e/fixtures/issue_explorer_dataset.json"
start_quarvex
node "$source_dir/tests/e2e/issue_explorer.mjs" "$(page_url)" "$gitlab_url" "$out_dir" || fail "the issue_explorer test failed"
wait_for_quarvex_end
echo "PASS: issue_explorer; screenshots in $out_dir"
