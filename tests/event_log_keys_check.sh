#!/usr/bin/env bash
# Every key of the event log is spelled in Code/ once, in EventLog/EventLogKeys.hpp: a key written
# anywhere else (outside comments) is one that a record's table or a reader could spell apart.
# The analysis payloads' records (Models/AnalysisModels, and RepoAnalyser and TidyResults reading them back) and
# the member lookup value, which is never stored, share some spellings but are not the event log.
#   usage: event_log_keys_check.sh [SOURCE_DIR]
set -u
cd "${1:-.}" || exit 2
keys_file=Code/Quarvex/EventLog/EventLogKeys.hpp
keys=$(grep -oE '"_[a-z_]+"' "$keys_file" | sort -u | paste -sd'|')
[[ -n "$keys" ]] || { echo "no keys found in $keys_file"; exit 1; }
found=$(grep -rnE --include='*.cpp' --include='*.hpp' "($keys)" Code |
  grep -vE "^($keys_file|Code/Quarvex/Models/AnalysisModels/[^:]+|Code/Quarvex/Analysers/RepoAnalyser\.cpp|Code/Quarvex/Analysers/TidyResults\.cpp|Code/Quarvex/Models/GitLabModels/GlMemberModel\.hpp):" |
  grep -vE '^[^:]+:[0-9]+: *//' | grep -vE '//.*"_[a-z_]+"')
if [[ -n "$found" ]]; then
  echo "event-log keys spelled outside $keys_file:"
  echo "$found"
  exit 1
fi
