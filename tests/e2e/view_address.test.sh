#!/usr/bin/env bash
# The view in the page's address and the study file, as pure functions in node.
#   view_address.test.sh QUARVEX_EXECUTABLE SOURCE_DIR
set -euo pipefail
cd "$2/tests/e2e"
node view_address.mjs
