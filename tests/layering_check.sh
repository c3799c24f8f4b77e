#!/usr/bin/env bash
# Which folder of Code/Quarvex may include which: the records know only records, helpers and the
# event log's keys, the event log's format only records, helpers and the platform, the helpers
# nothing of the services above them, and the platform layer nothing of the program it serves. Prints each include against that, and fails on one.
#   usage: layering_check.sh [SOURCE_DIR]
set -u
cd "${1:-.}" || exit 2

# KNOWN EXCEPTIONS: "file:line" of includes that still break a rule. Each one goes with its include;
# one that matches no offending line any more fails too, so the list cannot go stale.
known_exceptions=()

include='[[:space:]]*#[[:space:]]*include[[:space:]]*'
# A quoted path into one of the folders, written from Code/ or relative.
quoted_folder() { echo "^${include}\"(\\.\\./)*(Quarvex/)?($1)/"; }

# Lines "file:line:text" of the includes in folder $1 that match the extended regex $2.
includes_matching() {
  grep -rnE --include='*.cpp' --include='*.hpp' "$2" "Code/Quarvex/$1" 2>/dev/null
}

offending() {
  # Models: other records, the helpers and the keys, the standard library and nlohmann only.
  includes_matching Models "^$include[\"<]" |
    grep -vE "^[^:]+:[0-9]+:$include(\"Quarvex/(Models|Utils)/|\"Quarvex/EventLog/EventLogKeys\.hpp\"|<nlohmann/|<[a-z_0-9]+>)"
  includes_matching EventLog "$(quoted_folder 'ConnectionServices|Miners|Analysers|SampleServer')"
  includes_matching Utils "$(quoted_folder 'ConnectionServices|Miners|Analysers|SampleServer|EventLog')"
  includes_matching Platform "$(quoted_folder 'ConnectionServices|Miners|Analysers|Models|SampleServer|EventLog')"
}

failed=0
used=()
while IFS= read -r line; do
  [[ -z "$line" ]] && continue
  place="${line%%:*}:$(cut -d: -f2 <<<"$line")"
  excepted=0
  for exception in "${known_exceptions[@]}"; do
    if [[ "$place" == "$exception" ]]; then excepted=1; used+=("$exception"); fi
  done
  if ((excepted == 0)); then
    echo "include against the layers: $line"
    failed=1
  fi
done < <(offending)

for exception in "${known_exceptions[@]}"; do
  if [[ " ${used[*]-} " != *" $exception "* ]]; then
    echo "known exception no longer needed, remove it from $0: $exception"
    failed=1
  fi
done
exit "$failed"
