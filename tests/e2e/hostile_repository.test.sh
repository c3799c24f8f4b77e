#!/usr/bin/env bash
# Repositories whose own configuration names programs: the single-project analysis (checkout,
# git log, gitinspector) and gitinspector alone read each of them, and none of those programs runs.
source "$(dirname "$0")/lib.sh"
GITINSPECTOR="$(dirname "$QUARVEX")/gitinspector"
MARKERS="$WORK/markers"
OURS="$WORK/ours"  # what the user's own configuration runs, which must keep working
mkdir -p "$MARKERS" "$OURS"
export GIT_CONFIG_NOSYSTEM=1 GIT_AUTHOR_NAME=Ann GIT_AUTHOR_EMAIL=ann@example.org \
  GIT_COMMITTER_NAME=Ann GIT_COMMITTER_EMAIL=ann@example.org

# `mark NAME [FILE]`: leaves markers/NAME, then behaves as a harmless filter or text conversion.
cat > "$WORK/mark" <<EOF
#!/bin/sh
touch "$MARKERS/\$1"
shift
[ -f "\${1:-}" ] && exec cat "\$1"
exec cat
EOF
chmod +x "$WORK/mark"
MARK="$WORK/mark"

hook() {  # hook FILE NAME: an executable hook that only leaves its marker
  mkdir -p "$(dirname "$1")"
  printf '#!/bin/sh\ntouch "%s/%s"\n' "$MARKERS" "$2" > "$1"
  chmod +x "$1"
}

# A clone on branch `work`; `main` (the branch the analysis picks) holds other content, so the
# checkout writes files through the attributes' filter and diff drivers.
base_repo() {  # base_repo DIR
  git init -q -b main "$1"
  printf '*.c filter=x diff=x\n' > "$1/.gitattributes"
  printf 'int a;\nint b;\n' > "$1/main.c"
  git -C "$1" add .
  GIT_AUTHOR_DATE=2024-01-10T10:00:00Z GIT_COMMITTER_DATE=2024-01-10T10:00:00Z git -C "$1" commit -q -m one
  printf 'int a;\nint c;\n' > "$1/main.c"
  GIT_AUTHOR_DATE=2024-01-11T10:00:00Z GIT_COMMITTER_DATE=2024-01-11T10:00:00Z git -C "$1" commit -q -am two
  git -C "$1" checkout -q -b work HEAD~1
}

# Replaces main's tip by the same commit with a signature header of this kind.
sign_main() {  # sign_main DIR "PGP SIGNATURE" | "SSH SIGNATURE"
  local signed
  signed=$(git -C "$1" cat-file commit main | awk -v kind="$2" '
    /^committer / && !done { print; print "gpgsig -----BEGIN " kind "-----"; print " AAAA"; print " -----END " kind "-----"; done = 1; next }
    { print }' | git -C "$1" hash-object -t commit -w --stdin)
  git -C "$1" update-ref refs/heads/main "$signed"
}

# A partial clone that lacks main's newest blob: reading it would fetch through the remote.
promise_main_blob() {  # promise_main_blob DIR URL
  local blob
  blob=$(git -C "$1" rev-parse main:main.c)
  rm "$1/.git/objects/${blob:0:2}/${blob:2}"
  git -C "$1" config core.repositoryformatversion 1
  git -C "$1" config extensions.partialClone origin
  git -C "$1" config remote.origin.promisor true
  git -C "$1" config remote.origin.url "$2"
}

hostile() {  # hostile NAME: the repository that names a program in this one way
  local dir="$WORK/repos/$1" name=$1
  base_repo "$dir"
  local set="git -C $dir config"
  case $name in
    hook) hook "$dir/.git/hooks/post-checkout" "$name"; hook "$dir/.git/hooks/reference-transaction" "$name" ;;
    hooks_path) hook "$dir/hooks/post-checkout" "$name"; $set core.hooksPath "$dir/hooks" ;;
    fsmonitor) hook "$dir/fsmonitor" "$name"; $set core.fsmonitor "$dir/fsmonitor" ;;
    filter_process) $set filter.x.process "$MARK $name" ;;
    filter_smudge) $set filter.x.smudge "$MARK $name" ;;
    filter_included) printf '[filter "x"]\n\tsmudge = %s %s\n' "$MARK" "$name" > "$dir/.git/more.cfg"
      $set include.path more.cfg ;;
    filter_clean) $set filter.x.clean "$MARK $name"; touch -d '2020-01-01' "$dir/main.c" ;;
    textconv) $set diff.x.textconv "$MARK $name" ;;
    diff_command) $set diff.x.command "$MARK $name" ;;
    diff_external) $set diff.external "$MARK $name" ;;
    gpg_program) sign_main "$dir" "PGP SIGNATURE"; $set log.showSignature true; $set gpg.program "$MARK $name" ;;
    ssh_signature) sign_main "$dir" "SSH SIGNATURE"; $set log.showSignature true; $set gpg.ssh.program "$MARK $name" ;;
    pager) $set core.pager "$MARK $name"; $set pager.log "$MARK $name"; $set pager.blame "$MARK $name" ;;
    editor) $set core.editor "$MARK $name"; $set sequence.editor "$MARK $name" ;;
    git_in_folder) hook "$dir/git" "$name" ;;  # found through the empty entry of PATH below
    user_filter) printf '*.c filter=users\n' > "$dir/.git/info/attributes" ;;
    fetch_ext) promise_main_blob "$dir" "ext::$MARK $name"; $set protocol.ext.allow always ;;
    fetch_ssh) promise_main_blob "$dir" "ssh://example.invalid/x.git"; $set core.sshCommand "$MARK $name" ;;
    *) fail "no such case $name" ;;
  esac
  echo "$dir"
}

CASES=(hook hooks_path git_in_folder fsmonitor filter_process filter_smudge filter_included filter_clean user_filter textconv diff_command
  diff_external gpg_program ssh_signature pager editor)
FETCH_CASES=(fetch_ext fetch_ssh)
mkdir -p "$WORK/repos"
: > "$WORK/folders"
for name in "${CASES[@]}" "${FETCH_CASES[@]}"; do hostile "$name" >> "$WORK/folders"; done
# The user's own filter driver (as Git LFS installs one), chosen by a repository's attributes.
printf '#!/bin/sh\ntouch "%s/user_filter"\nexec cat\n' "$OURS" > "$WORK/users-filter"
chmod +x "$WORK/users-filter"
printf '[filter "users"]\n\tsmudge = %s\n' "$WORK/users-filter" > "$WORK/user.gitconfig"
export GIT_CONFIG_GLOBAL="$WORK/user.gitconfig"

# One mined project whose newest branch is main; the dialog hands out one repository per call.
start_fake_gitlab '{"token": "tok", "projects": [{"id": 7, "name": "alpha",
  "issues": [{"iid": 1, "project_id": 7, "title": "Issue", "description": "Text", "state": "opened",
    "created_at": "2024-01-05T10:00:00.000Z", "updated_at": "2024-01-06T10:00:00.000Z", "closed_at": null,
    "author": {"name": "Ann"}, "user_notes_count": 0, "has_tasks": false,
    "task_completion_status": {"count": 0, "completed_count": 0}, "labels": [], "assignee": null,
    "milestone": null, "participants": [{"name": "Ann"}], "notes": []}],
  "members": [{"username": "ann", "name": "Ann"}],
  "branches": [{"name": "main", "default": true, "merged": false, "commit": {"committed_date": "2024-01-11T10:00:00.000Z"}}],
  "commits": [{"id": "c1", "author_name": "Ann", "committed_date": "2024-01-11T10:00:00.000Z"}]}]}'
cd "$WORK"
printf '[{"url": "%s", "token": "tok"}]' "$FAKE_URL" > token_info.json
cat > dialog.sh <<EOF
#!/bin/sh
head -n 1 "$WORK/folders"
sed -i 1d "$WORK/folders"
EOF
chmod +x dialog.sh
export QUARVEX_FOLDER_DIALOG="$WORK/dialog.sh"
{
  printf '["setupApi", "%s", "most"]\n["start_mining_project", 7]\n' "$FAKE_URL"
  for _ in "${CASES[@]}"; do printf '["select_git_path"]\n["start_single_project_analysis", 7]\n'; done
} > analyse.script
PATH=":$PATH" "$QUARVEX" --script analyse.script > out.txt 2> err.txt < /dev/null || { grep '^error' err.txt >&2; fail "analysis script failed"; }
analysed=$(grep -c '^\["callbackVisualizationData"' out.txt || true)
[[ $analysed == "${#CASES[@]}" ]] || fail "analysed $analysed of ${#CASES[@]} repositories"

# A partial clone lacks main's content, which it may not fetch: its analysis ends with an error.
for name in "${FETCH_CASES[@]}"; do
  printf '["setupApi", "%s", "most"]\n["select_git_path"]\n["start_single_project_analysis", 7]\n' "$FAKE_URL" > fetch.script
  PATH=":$PATH" "$QUARVEX" --script fetch.script > /dev/null 2> fetch-err.txt < /dev/null && fail "$name: analysed without its content"
  grep -q "^error: start_single_project_analysis: .*$name" fetch-err.txt || { cat fetch-err.txt >&2; fail "$name: no error naming it"; }
done

# The analysis did check main out (the checkout is not skipped to stay safe).
for name in "${CASES[@]}"; do
  [[ $(git -C "repos/$name" rev-parse --abbrev-ref HEAD) == main ]] || fail "$name: main was not checked out"
done

for name in "${CASES[@]}"; do
  PATH=":$PATH" "$GITINSPECTOR" --format=json -m -r -l -T -w "repos/$name" > "gitinspector-$name.json" 2>> err.txt < /dev/null ||
    fail "$name: gitinspector failed"
  python3 -c 'import json, sys; json.load(open(sys.argv[1]))' "gitinspector-$name.json" ||
    fail "$name: gitinspector wrote no report"
done
for name in "${FETCH_CASES[@]}"; do  # fails for want of the content, fetching nothing
  PATH=":$PATH" "$GITINSPECTOR" --format=json -m -r "repos/$name" > /dev/null 2>&1 < /dev/null && fail "$name: gitinspector read missing content"
done

[[ -f $OURS/user_filter ]] || fail "the user's own filter driver did not run"
ran=$(ls "$MARKERS")
[[ -z $ran ]] || fail "programs named by the repositories ran: $(echo $ran)"
echo "hostile_repository: ok"
