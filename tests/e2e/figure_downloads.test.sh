#!/usr/bin/env bash
# The page's take-away files: a chart's PNG as a light figure with its title, at least 1600 px
# wide, from a page in the dark scheme; the tidy CSV; pseudonyms switched on in the page.
#   figure_downloads.test.sh QUARVEX_EXECUTABLE SOURCE_DIR
source "$(dirname "$0")/browser_lib.sh" "$1" "$2" figure_downloads
run_page_script figure_downloads
