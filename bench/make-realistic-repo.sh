#!/usr/bin/env bash
# Builds a reproducible history shaped like a long-lived project's, with git fast-import: COMMITS
# commits by AUTHORS people (some names hold commas or non-ASCII letters, some people use two
# addresses), about one in eight on a topic branch merged back with a merge commit, files of several
# types (C, Python, JavaScript, Markdown, JSON, binary images) that grow, shrink and get renamed, and
# a .mailmap.
#   bench/make-realistic-repo.sh COMMITS AUTHORS FILES DEST
# Same arguments, same history (and commit hashes).
set -euo pipefail
if [ $# -ne 4 ]; then
  echo "usage: $0 COMMITS AUTHORS FILES DEST" >&2
  exit 2
fi
commits=$1 authors=$2 files=$3 dest=$4
rm -rf "$dest"
mkdir -p "$dest"
git -C "$dest" init -q -b master .

awk -v commits="$commits" -v authors="$authors" -v files="$files" '
function ext(f) { return f % 10 < 4 ? "c" : f % 10 < 6 ? "py" : f % 10 < 8 ? "js" : f % 10 == 8 ? "md" : (f % 20 == 9 ? "png" : "json") }
function new_path(f, generation) { return sprintf("src/m%02d/file%04d%s.%s", f % 30, f, generation ? "_v" generation : "", ext(f)) }
function content(f,   text, k) {
  if (ext(f) == "png") return sprintf("\x89PNG\r\n\x1a\n%c%c%cbinary %d\n", 0, 1, 2, version[f])
  text = ""
  for (k = 1; k <= count[f]; k++) text = text line[f, k] "\n"
  return text
}
function emit_file(f,   text) {
  text = content(f)
  printf "M 100644 inline %s\ndata %d\n%s\n", path[f], length(text), text
}
function person(a) {
  if (a % 11 == 3) return sprintf("Surname%03d, Given%03d", a, a)
  if (a % 13 == 5) return sprintf("J\xc3\xbcrgen M\xc3\xbcller %03d", a)
  return sprintf("Person %03d", a)
}
function mail(a, i) { return (a % 7 == 0 && i % 2) ? sprintf("p%03d@home.example", a) : sprintf("p%03d@work.example", a) }
function header(ref, i, a, message, parent,   zone, when) {
  zone = (a % 3 == 0) ? "+0000" : (a % 3 == 1) ? "+0200" : "-0700"
  when = 1480000000 + i * 7919
  printf "commit %s\nmark :%d\n", ref, i + 1
  printf "author %s <%s> %d %s\n", person(a), mail(a, i), when, zone
  printf "committer %s <%s> %d %s\n", person(a), mail(a, i), when, zone
  printf "data %d\n%s\n", length(message), message
  if (parent) printf "from :%d\n", parent
}
# Changes a few lines of file f, now and then many; returns nothing, keeps the state.
function edit(f, i,   n, k, lines) {
  version[f]++
  if (ext(f) == "png") return
  lines = (i % 37 == 0) ? 40 : 1 + int(rand() * 6)
  for (n = 0; n < lines; n++) {
    if (count[f] > 5 && rand() < 0.3) {
      k = 1 + int(rand() * count[f])
      line[f, k] = line[f, count[f]]
      count[f]--
    } else if (rand() < 0.5) {
      k = 1 + int(rand() * count[f])
      line[f, k] = sprintf("value_%d_%d = %d; // edit %d", f, k, i, i)
    } else {
      count[f]++
      line[f, count[f]] = sprintf("added_%d_%d = %d;", f, count[f], i)
    }
  }
}
# One commit: edits a few files, now and then renames one; on a topic branch, remembers what to merge.
function work(ref, i, parent, on_topic,   a, n, f, changes) {
  a = int(rand() * rand() * authors)  # a few people make most commits
  header(ref, i, a, "change " i, parent)
  changes = 1 + int(rand() * 4)
  for (n = 0; n < changes; n++) {
    f = int(rand() * files)
    if (i % 53 == 0 && n == 0) {
      printf "D %s\n", path[f]
      if (on_topic) deleted[path[f]] = 1
      generation[f]++
      path[f] = new_path(f, generation[f])
    }
    edit(f, i)
    emit_file(f)
    if (on_topic) touched[f] = 1
  }
  print ""
}
BEGIN {
  srand(20240707)
  for (f = 0; f < files; f++) {
    count[f] = 20 + int(rand() * 60)
    for (k = 1; k <= count[f]; k++) line[f, k] = sprintf("initial_%d_%d = %d;", f, k, k)
    path[f] = new_path(f, 0)
  }
  header("refs/heads/master", 0, 0, "initial import", 0)
  printf "M 100644 inline .mailmap\ndata %d\n%s\n", length("Person 007 <p007@work.example> <p007@home.example>\n"), "Person 007 <p007@work.example> <p007@home.example>\n"
  for (f = 0; f < files; f++) emit_file(f)
  print ""
  master = 1
  for (i = 1; i < commits; ) {
    if (i % 8 == 0 && i + 4 < commits) {
      # A topic of one to three commits, then its merge.
      split("", touched); split("", deleted)
      tip = master
      topic = 1 + int(rand() * 3)
      for (t = 0; t < topic; t++) { work("refs/heads/topic", i, tip, 1); tip = i + 1; i++ }
      header("refs/heads/master", i, int(rand() * authors), "merge topic " i, master)
      printf "merge :%d\n", tip
      for (p in deleted) printf "D %s\n", p
      for (f in touched) emit_file(f)
      print ""
      master = i + 1; i++
    } else {
      work("refs/heads/master", i, master, 0); master = i + 1; i++
    }
  }
}' | git -C "$dest" fast-import --quiet
git -C "$dest" branch -q -D topic 2>/dev/null || true
git -C "$dest" checkout -q -f master
