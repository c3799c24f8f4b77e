#!/usr/bin/env bash
# The dashboard in headless chromium against a fake GitLab: connect, find, mine, time boxes,
# a real analysis, results drawn from sample payloads, errors in place.
#   dashboard.test.sh QUARVEX_EXECUTABLE SOURCE_DIR
source "$(dirname "$0")/browser_lib.sh" "$1" "$2" dashboard
run_page_script dashboard
