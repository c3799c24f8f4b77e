#!/usr/bin/env bash
# The page's time-box presets, as pure functions in node.
#   time_boxes.test.sh QUARVEX_EXECUTABLE SOURCE_DIR
set -euo pipefail
cd "$2/tests/e2e"
node time_boxes.mjs
