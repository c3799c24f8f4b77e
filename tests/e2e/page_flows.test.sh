#!/usr/bin/env bash
# The page's flows in demo mode, in headless chromium: it connects to the sample server by itself,
# an issue link opens the sample server's page of the issue, group mining records its server,
# messages name what the user did, milestone time boxes come from the event logs of the chosen
# projects, a cancelled folder dialog keeps the folder, and a view travels in the address and a
# study in a file.
#   page_flows.test.sh QUARVEX_EXECUTABLE SOURCE_DIR
source "$(dirname "$0")/browser_lib.sh" "$1" "$2" page_flows

home="$work/home"
mkdir -p "$home/quarvex"
# The folder dialog's stand-in: the user cancels it.
cancel="$work/cancel-dialog.sh"
printf '#!/bin/sh\nexit 1\n' > "$cancel"
chmod +x "$cancel"

port=$(node -e 'const s = require("net").createServer(); s.listen(0, "127.0.0.1", () => { console.log(s.address().port); s.close(); });')
(cd "$home/quarvex" && exec env HOME="$home" QUARVEX_FOLDER_DIALOG="$cancel" "$quarvex" --demo --no-browser --port "$port" --web "$source_dir/web") \
  > "$work/quarvex.log" 2>&1 &
quarvex_pid=$!
wait_for 600 has_page_url || fail "Quarvex printed no page address"
rm -rf "$out_dir"
mkdir -p "$out_dir"
node "$source_dir/tests/e2e/page_flows.mjs" "$(page_url)" "$home/quarvex-demo" "$out_dir" || fail "the page flows test failed"
wait_for_quarvex_end
echo "PASS: page_flows; screenshots in $out_dir"
