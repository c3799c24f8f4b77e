#!/usr/bin/env bash
# The People view in headless chromium: a mined project and its clone, the proposed links with
# their rules, a name-only match accepted on the page, a git identity split off again.
#   people_view.test.sh QUARVEX_EXECUTABLE SOURCE_DIR
source "$(dirname "$0")/browser_lib.sh" "$1" "$2" people_view
cat > "$work/dataset.json" <<'JSON'
{"token": "glpat-e2e-token", "projects": [{"id": 7, "name": "alpha",
  "members": [{"id": 2, "username": "alee", "name": "Anna Lee"}, {"id": 3, "username": "bkim", "name": "Bo Kim"}],
  "issues": [{"iid": 1, "project_id": 7, "title": "One", "description": "", "state": "opened",
    "created_at": "2024-01-05T10:00:00.000Z", "updated_at": "2024-01-07T10:00:00.000Z", "closed_at": null,
    "author": {"id": 2, "username": "alee", "name": "Anna Lee"}, "user_notes_count": 0, "has_tasks": false,
    "task_completion_status": {"count": 0, "completed_count": 0}, "labels": [], "assignee": null, "milestone": null,
    "participants": [], "notes": []}]}]}
JSON
start_fake_gitlab "$work/dataset.json"
repo="$work/alpha-repo"
git init -q -b main "$repo"
for who in "Anna Lee|alee@uni.example" "anna|alee@uni.example" "Bo Kim|bo.kim@home.example" "renovate[bot]|bot@renovate.example"; do
  echo "$who" >> "$repo/log.txt"
  git -C "$repo" add log.txt
  git -C "$repo" -c user.name="${who%%|*}" -c user.email="${who##*|}" commit -q -m "work"
done
dialog="$work/dialog.sh"
printf '#!/bin/sh\necho "%s"\n' "$repo" > "$dialog"
chmod +x "$dialog"
start_quarvex QUARVEX_FOLDER_DIALOG="$dialog"
node "$source_dir/tests/e2e/people_view.mjs" "$(page_url)" "$gitlab_url" "$out_dir" || fail "the people_view test failed"
[[ "$(stat -c %a "$work/run/AnalysisResults/identities.json")" == 600 ]] || fail "identities.json is not 0600"
wait_for_quarvex_end
echo "PASS: people_view; screenshots in $out_dir"
