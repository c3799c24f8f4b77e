#!/usr/bin/env bash
# The flow view in demo mode: the sample project mined, then its flow drawn with and without its
# workflow labels, checked against the sample server's answers; a dot of the cycle-time chart
# opens its issue.
#   flow_view.test.sh QUARVEX_EXECUTABLE SOURCE_DIR
source "$(dirname "$0")/browser_lib.sh" "$1" "$2" flow_view

start_demo_quarvex
node "$source_dir/tests/e2e/flow_view.mjs" "$(page_url)" "$demo_folder" "$out_dir" || fail "the flow page test failed"
wait_for_quarvex_end
echo "PASS: flow_view; screenshots in $out_dir"
