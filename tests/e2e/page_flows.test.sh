#!/usr/bin/env bash
# The page's flows in demo mode, in headless chromium: it connects to the sample server by itself,
# an issue link opens the sample server's page of the issue, group mining records its server,
# messages name what the user did, milestone time boxes come from the event logs of the chosen
# projects, a cancelled folder dialog keeps the folder, and a view travels in the address and a
# study in a file.
#   page_flows.test.sh QUARVEX_EXECUTABLE SOURCE_DIR
source "$(dirname "$0")/browser_lib.sh" "$1" "$2" page_flows

# The folder dialog's stand-in: the user cancels it.
cancel="$work/cancel-dialog.sh"
printf '#!/bin/sh\nexit 1\n' > "$cancel"
chmod +x "$cancel"

start_demo_quarvex QUARVEX_FOLDER_DIALOG="$cancel"
node "$source_dir/tests/e2e/page_flows.mjs" "$(page_url)" "$demo_folder" "$out_dir" || fail "the page flows test failed"
wait_for_quarvex_end
echo "PASS: page_flows; screenshots in $out_dir"
