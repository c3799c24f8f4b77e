#!/usr/bin/env bash
# Demo mode beside a shared folder: a quarvex-demo that is not the user's alone is refused before
# anything in it is used, a journal planted there moves nothing, two demos started together both
# come up, and a demo whose page never comes ends by itself.
#   demo_folder.test.sh QUARVEX_EXECUTABLE SOURCE_DIR
source "$(dirname "$0")/lib.sh"
source_dir=$2
shared="$WORK/shared"
started_in="$shared/start"
demo="$shared/quarvex-demo"
mkdir -p "$started_in" "$WORK/home"
printf 'users own\n' > "$WORK/home/token_info.json"
pids=()
end_demos() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  cleanup
}
trap end_demos EXIT

# demo_start LOG [ENV...]: a demo Quarvex from $started_in in the background; sets demo_pid.
demo_start() {
  local log=$1
  shift
  (cd "$started_in" && exec env "$@" "$QUARVEX" --demo --no-browser --web "$source_dir/web") >"$log" 2>&1 &
  demo_pid=$!
  pids+=("$demo_pid")
}
ends_within() { # SECONDS PID
  for _ in $(seq 1 $(($1 * 10))); do kill -0 "$2" 2>/dev/null || return 0; sleep 0.1; done
  return 1
}

# --- refused: a link to the user's folder, a folder of another user, one writable by all
ln -s "$WORK/home" "$demo"
demo_start "$WORK/link.log"
ends_within 30 "$demo_pid" || fail "a demo in a linked folder did not end"
grep -q "is a symbolic link" "$WORK/link.log" || { cat "$WORK/link.log"; fail "no word of the link"; }
[[ "$(cat "$WORK/home/token_info.json")" == "users own" ]] || fail "the user's token file was replaced"
rm "$demo"

mkdir -m 0777 "$demo"
mkdir -p "$demo/AnalysisResults/Event_Logs/json"
printf 'planted\n' > "$demo/AnalysisResults/Event_Logs/json/theirs"
printf '[["json/theirs", "%s"]]' "$WORK/home/.bashrc" > "$demo/AnalysisResults/Event_Logs/.Event_Logs_x_1.replacing"
chmod 0777 "$demo"
demo_start "$WORK/open.log"
ends_within 30 "$demo_pid" || fail "a demo in a folder writable by all did not end"
grep -q "chmod go-w $demo" "$WORK/open.log" || { cat "$WORK/open.log"; fail "no word of how to fix the folder"; }
if [[ $(id -u) == 0 ]]; then
  chmod 0700 "$demo"
  chown -R 65534:65534 "$demo"
  demo_start "$WORK/owner.log"
  ends_within 30 "$demo_pid" || fail "a demo in another user's folder did not end"
  grep -q "belongs to another user (user id 65534)" "$WORK/owner.log" || { cat "$WORK/owner.log"; fail "no word of the owner"; }
  chown -R "$(id -u):$(id -g)" "$demo"
fi
[[ ! -e "$WORK/home/.bashrc" ]] || fail "the planted journal moved a file over the user's"

# --- the user's own folder: the journal naming a file outside is reported and left alone
chmod 0700 "$demo"
demo_start "$WORK/own.log" QUARVEX_DEMO_PAGE_WAIT=3
ends_within 120 "$demo_pid" || fail "a demo whose page never came still runs"
grep -q "The replacement journal $demo/AnalysisResults/Event_Logs/.Event_Logs_x_1.replacing names" "$WORK/own.log" \
  || { cat "$WORK/own.log"; fail "the planted journal was not reported"; }
grep -q "No page came to http://127.0.0.1:[0-9]*/index.html in time: ending" "$WORK/own.log" \
  || { cat "$WORK/own.log"; fail "no word of why the demo ended"; }
[[ ! -e "$WORK/home/.bashrc" && -e "$demo/AnalysisResults/Event_Logs/.Event_Logs_x_1.replacing" ]] \
  || fail "the journal was completed"

# --- two demos started together in a fresh folder: both come up, each with its own server
rm -rf "$demo"
demo_start "$WORK/first.log" QUARVEX_DEMO_PAGE_WAIT=20
first=$demo_pid
demo_start "$WORK/second.log" QUARVEX_DEMO_PAGE_WAIT=20
second=$demo_pid
for log in first second; do
  for _ in $(seq 1 600); do grep -q "Open the page at" "$WORK/$log.log" && break; sleep 0.1; done
  grep -q "Open the page at" "$WORK/$log.log" || { cat "$WORK/$log.log"; fail "the $log demo did not come up"; }
done
folders=$(grep -ho "working in .*" "$WORK/first.log" "$WORK/second.log" | sort)
[[ "$folders" == "working in $demo"$'\n'"working in $demo/instance-2" ]] || fail "not a folder each: $folders"
for folder in "$demo" "$demo/instance-2"; do
  url=$(grep -o '"url": "[^"]*"' "$folder/token_info.json" | cut -d'"' -f4)
  grep -qF "the sample GitLab serves $url, working in $folder" "$WORK/first.log" "$WORK/second.log" \
    || fail "the token file of $folder names another demo's server"
done
kill "$first" "$second"
echo "PASS: demo_folder"
