#!/usr/bin/env bash
# Runs every script-mode scenario, keeping its files, and looks for each token of their token
# files in everything they left: outputs, error texts, event logs, reports.
set -euo pipefail
QUARVEX=$1
SRC=$2
sweep=$(mktemp -d)
trap 'rm -rf "$sweep"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

for scenario in "$SRC"/tests/e2e/script_*.test.sh; do
  name=$(basename "$scenario" .test.sh)
  E2E_KEEP_WORK_IN="$sweep" bash "$scenario" "$QUARVEX" "$SRC" > "$sweep/$name.out" 2> "$sweep/$name.err" ||
    { cat "$sweep/$name.err" >&2; fail "$name failed"; }
done

mapfile -t tokens < <(find "$sweep" -name token_info.json -exec python3 -c '
import json, sys
for path in sys.argv[1:]:
    try:
        entries = json.load(open(path))
    except ValueError:
        continue  # a scenario may leave a deliberately broken token file
    for entry in entries if isinstance(entries, list) else []:
        token = entry.get("token") if isinstance(entry, dict) else None
        if isinstance(token, str) and len(token) >= 8:
            print(token)
' {} + | sort -u)
[[ ${#tokens[@]} -ge 2 ]] || fail "the scenarios' tokens were not found"
[[ -n "$(find "$sweep" -path '*/AnalysisResults/*' -type f | head -1)" ]] || fail "no AnalysisResults kept"

# Where a token belongs: the token files and the fake servers' own datasets.
status=0
while IFS= read -r -d '' file; do
  for token in "${tokens[@]}"; do
    if grep -qF -- "$token" "$file"; then
      echo "token found in ${file#$sweep/}" >&2
      status=1
    fi
  done
done < <(find "$sweep" -type f ! -name token_info.json ! -name 'dataset-*.json' -print0)
[[ $status == 0 ]] || fail "a token was shown"
echo "token_never_shown: ok (${#tokens[@]} tokens, $(find "$sweep" -type f | wc -l) files)"
