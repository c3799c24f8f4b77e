#!/usr/bin/env bash
# A reload revalidates the page's files (the chart library comes back as a 304, not again in
# whole) and shows the last connection at once, marked as being checked, until Quarvex confirms it.
#   page_cache.test.sh QUARVEX_EXECUTABLE SOURCE_DIR
source "$(dirname "$0")/browser_lib.sh" "$1" "$2" page_cache

start_fake_gitlab "$source_dir/tests/e2e/fixtures/gitlab_dataset.json"
start_quarvex
node "$source_dir/tests/e2e/page_cache.mjs" "$(page_url)" "$gitlab_url" "$out_dir" || fail "the reload test failed"
wait_for_quarvex_end
echo "PASS: the reload revalidated the page's files; screenshots in $out_dir"
