#!/usr/bin/env bash
# Script mode: who is who. The proposals of a mined project and its clone, a decision stored
# (0600) and applied, the people view, and the .mailmap/CSV exchange.
source "$(dirname "$0")/lib.sh"

start_fake_gitlab '{"token": "tok", "projects": [{"id": 7, "name": "alpha",
  "members": [{"id": 2, "username": "alee", "name": "Anna Lee"}, {"id": 3, "username": "bkim", "name": "Bo Kim"}],
  "issues": [{"iid": 1, "project_id": 7, "title": "One", "description": "", "state": "closed",
    "created_at": "2024-01-05T10:00:00.000Z", "updated_at": "2024-01-07T10:00:00.000Z", "closed_at": "2024-01-07T10:00:00.000Z",
    "author": {"id": 2, "username": "alee", "name": "Anna Lee"}, "closed_by": {"id": 3, "username": "bkim", "name": "Bo Kim"},
    "user_notes_count": 1, "has_tasks": false, "task_completion_status": {"count": 0, "completed_count": 0},
    "labels": [], "assignee": {"id": 3, "username": "bkim", "name": "Bo Kim"},
    "assignees": [{"id": 3, "username": "bkim", "name": "Bo Kim"}], "milestone": null, "participants": [],
    "notes": [{"id": 10, "body": "looks good", "system": false, "created_at": "2024-01-06T10:00:00.000Z",
               "author": {"id": 3, "username": "bkim", "name": "Bo Kim"}}]}]}]}'
cd "$WORK"
printf '[{"url": "%s", "token": "tok"}]' "$FAKE_URL" > token_info.json

git init -q -b main clone
commit() {  # commit NAME EMAIL DATE
  echo "$1 $3" >> clone/log.txt
  git -C clone add log.txt
  GIT_AUTHOR_NAME="$1" GIT_AUTHOR_EMAIL="$2" GIT_COMMITTER_NAME="$1" GIT_COMMITTER_EMAIL="$2" \
    GIT_AUTHOR_DATE="$3" GIT_COMMITTER_DATE="$3" git -C clone commit -q -m "work"
}
commit "Anna Lee" "alee@uni.example" "2024-01-02T10:00:00+00:00"
commit "anna" "alee@uni.example" "2024-01-03T10:00:00+00:00"
commit "Bo Kim" "bo.kim@home.example" "2024-01-04T10:00:00+00:00"
commit "renovate[bot]" "bot@renovate.example" "2024-01-08T10:00:00+00:00"
printf '#!/bin/sh\necho "%s"\n' "$WORK/clone" > dialog.sh
chmod +x dialog.sh

cat > first.script <<EOF2
["setupApi", "$FAKE_URL", "default"]
["select_git_path"]
["start_mining_project", 7]
["get_identities", 7]
["decide_identity", {"action": "accept", "id": "same_name:account:bkim|git:Bo Kim <bo.kim@home.example>"}]
["get_people", 7]
["export_identities", 7]
EOF2
QUARVEX_FOLDER_DIALOG="$WORK/dialog.sh" "$QUARVEX" --script first.script > out.txt 2> err.txt \
  || { cat err.txt >&2; fail "script failed"; }

identities=$(grep -m1 '^\["callbackIdentities"' out.txt)
python3 - "$identities" <<'PY' || fail "the proposals: $identities"
import json, sys
payload = json.loads(sys.argv[1])[1]
links = {link["id"]: link for link in payload["proposed"]}
anna = links["email_username:account:alee|git:Anna Lee <alee@uni.example>"]
assert anna["applied"] and anna["rule"] == "email_username", anna
bo = links["same_name:account:bkim|git:Bo Kim <bo.kim@home.example>"]
assert not bo["applied"] and bo["rule"] == "same_name", bo
assert payload["decisions"] == []
bots = [p for p in payload["people"] if p["bot"]]
assert [g["name"] for p in bots for g in p["git_identities"]] == ["renovate[bot]"], bots
PY

people=$(grep '^\["callbackPeople"' out.txt)
python3 - "$people" <<'PY' || fail "the people view: $people"
import json, sys
view = json.loads(sys.argv[1])[1]
rows = {row["id"]: row for row in view["people"]}
anna, bo = rows["account:alee"], rows["account:bkim"]
assert (anna["commits"], anna["issues_opened"], anna["accounts"]) == (2, 1, ["alee"]), anna
assert sorted(anna["git_names"]) == ["Anna Lee <alee@uni.example>", "anna <alee@uni.example>"], anna
assert (bo["commits"], bo["issues_closed"], bo["issues_assigned"], bo["issues_commented"]) == (1, 1, 1, 1), bo
assert bo["first_activity"] == "2024-01-04 10:00:00.000" and bo["last_activity"] == "2024-01-07 10:00:00.000", bo
assert view["unlinked"] == [] and [b["git_names"] for b in view["bots"]] == [["renovate[bot] <bot@renovate.example>"]]
PY
expect_line out.txt '["callbackIdentityExport",{"mailmap":"Anna Lee <alee@uni.example> anna <alee@uni.example>\n","csv":"git_name,git_email,username\nanna,alee@uni.example,alee\nAnna Lee,alee@uni.example,alee\nBo Kim,bo.kim@home.example,bkim\n"}]'

[[ "$(stat -c %a AnalysisResults/identities.json)" == 600 ]] || fail "identities.json is not 0600"
grep -q '"action": "accept"' AnalysisResults/identities.json || fail "the decision is not stored"

# A later run reads the decision back; a split and an import from CSV are stored after it.
cat > second.script <<EOF2
["setupApi", "$FAKE_URL", "default"]
["select_git_path"]
["decide_identity", {"project_id": 7, "action": "split", "identity": "git:anna <alee@uni.example>"}]
["import_identities", 7, "git_name,git_email,username\nanna,alee@uni.example,alee\nNobody,no@x.example,alee\n"]
EOF2
QUARVEX_FOLDER_DIALOG="$WORK/dialog.sh" "$QUARVEX" --script second.script > out2.txt 2> err.txt \
  || { cat err.txt >&2; fail "second script failed"; }
python3 - "$(sed -n 1p <(grep '^\["callbackIdentities"' out2.txt))" "$(sed -n 2p <(grep '^\["callbackIdentities"' out2.txt))" <<'PY' \
  || fail "the second run: $(cat out2.txt)"
import json, sys
split, imported = (json.loads(a)[1] for a in sys.argv[1:3])
def person(payload, key):
    return next(p["id"] for p in payload["people"] for i in p["accounts"] + p["git_identities"] if i["key"] == key)
assert [d["action"] for d in split["decisions"]] == ["accept", "split"], split["decisions"]
assert person(split, "git:Bo Kim <bo.kim@home.example>") == "account:bkim"
assert person(split, "git:anna <alee@uni.example>") != "account:alee"
assert person(imported, "git:anna <alee@uni.example>") == "account:alee"
assert imported["unmatched"] == ["Nobody,no@x.example,alee"], imported["unmatched"]
PY

# Wrong decisions are refused with the reason.
printf '["setupApi", "%s", "default"]\n["decide_identity", {"project_id": 7, "action": "merge", "identity": "account:alee"}]\n' \
  "$FAKE_URL" | "$QUARVEX" --script - > /dev/null 2> err.txt && fail "a wrong action was taken"
grep -q 'accept, reject, split or bot' err.txt || fail "no reason: $(cat err.txt)"
# Decisions name real people: with pseudonyms on, the review is refused.
printf '["setupApi", "%s", "default"]\n["get_identities", 7]\n' "$FAKE_URL" |
  QUARVEX_PSEUDONYMS=1 "$QUARVEX" --script - > /dev/null 2> err.txt && fail "a review under pseudonyms"
grep -q 'turn the pseudonyms off' err.txt || fail "no reason: $(cat err.txt)"
echo "script_identities: ok"
