#!/usr/bin/env bash
# SIGTERM or SIGHUP (as Ctrl-C's SIGINT) while a command runs a program: Quarvex ends as the
# signal says and takes the program's whole process group along, though that group is not its own.
# (A script's background job starts with SIGINT ignored, which Quarvex then keeps ignoring.)
#   interrupt.test.sh QUARVEX_EXECUTABLE SOURCE_DIR
source "$(dirname "$0")/lib.sh"
cd "$WORK"

groups=()
end_groups() {
  for group in "${groups[@]}"; do kill -KILL -- "-$group" 2>/dev/null || true; done
  cleanup
}
trap end_groups EXIT

# True while a process of group $1 runs (zombies run nothing).
live_in_group() {
  local stat rest state parent group
  for stat in /proc/[0-9]*/stat; do
    rest=$(cat "$stat" 2>/dev/null) || continue
    rest=${rest##*) }
    read -r state parent group _ <<<"$rest"
    [[ $group == "$1" && $state != Z && $state != X ]] && return 0
  done
  return 1
}

for signal in TERM HUP; do
  pid_file="$WORK/dialog-$signal.pid"
  dialog="$WORK/dialog-$signal.sh"
  cat > "$dialog" <<SCRIPT
#!/bin/sh
sleep 300 &
echo \$\$ > "$pid_file.new" && mv "$pid_file.new" "$pid_file"
wait
SCRIPT
  chmod +x "$dialog"
  echo '["select_git_path"]' | QUARVEX_FOLDER_DIALOG="$dialog" "$QUARVEX" --script - > "$WORK/out-$signal.log" 2>&1 &
  quarvex_pid=$!
  for _ in $(seq 1 200); do [[ -s "$pid_file" ]] && break; sleep 0.05; done
  [[ -s "$pid_file" ]] || fail "$signal: the folder dialog did not start"
  group=$(cat "$pid_file")
  groups+=("$group")
  live_in_group "$group" || fail "$signal: no process runs in the dialog's group"
  kill -"$signal" "$quarvex_pid"
  for _ in $(seq 1 200); do kill -0 "$quarvex_pid" 2>/dev/null || break; sleep 0.05; done
  if kill -0 "$quarvex_pid" 2>/dev/null; then
    kill -KILL "$quarvex_pid"
    fail "$signal: Quarvex still runs"
  fi
  status=0
  wait "$quarvex_pid" || status=$?
  [[ $status -eq $((128 + $(kill -l "$signal"))) ]] || fail "$signal: Quarvex ended with status $status"
  for _ in $(seq 1 100); do live_in_group "$group" || break; sleep 0.05; done
  live_in_group "$group" && fail "$signal: the dialog's group outlived Quarvex"
done
echo "PASS: a signal to Quarvex ends the program it runs, with that program's children"
