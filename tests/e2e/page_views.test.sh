#!/usr/bin/env bash
# The page in headless chromium as a newcomer meets it: after a reload, with 19 authors, empty
# periods, presets, at 1024 px, in the light and the dark scheme.
#   page_views.test.sh QUARVEX_EXECUTABLE SOURCE_DIR
source "$(dirname "$0")/browser_lib.sh" "$1" "$2" page_views

start_fake_gitlab "$source_dir/tests/e2e/fixtures/gitlab_dataset.json"

prepare_folder_dialog
start_quarvex QUARVEX_FOLDER_DIALOG="$dialog"
node "$source_dir/tests/e2e/page_views.mjs" "$(page_url)" "$gitlab_url" "$out_dir" "$source_dir/tests/e2e/fixtures" "$repo" \
  || fail "the page_views test failed"

wait_for_quarvex_end
echo "PASS: page_views; screenshots in $out_dir"
