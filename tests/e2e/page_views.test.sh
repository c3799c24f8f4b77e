#!/usr/bin/env bash
# The page in headless chromium as a newcomer meets it: after a reload, with 19 authors, empty
# periods, presets, at 1024 px, in the light and the dark scheme.
#   page_views.test.sh QUARVEX_EXECUTABLE SOURCE_DIR
source "$(dirname "$0")/browser_lib.sh" "$1" "$2" page_views
run_page_script page_views
