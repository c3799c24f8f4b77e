#!/usr/bin/env bash
# Builds a reproducible synthetic git repository with git fast-import.
#   bench/make-synthetic-repo.sh COMMITS AUTHORS FILES DEST [SPACING]
# The first commit adds all FILES C files (spread over 20 folders); every later commit, by one of
# AUTHORS authors SPACING seconds (default an hour) after the previous one, rewrites one line of
# two files and appends one.
# Same arguments, same history (and commit hashes).
set -euo pipefail
if [ $# -ne 4 ] && [ $# -ne 5 ]; then
  echo "usage: $0 COMMITS AUTHORS FILES DEST [SPACING]" >&2
  exit 2
fi
commits=$1 authors=$2 files=$3 dest=$4 spacing=${5:-3600}
rm -rf "$dest"
mkdir -p "$dest"
git -C "$dest" init -q -b master .

awk -v commits="$commits" -v authors="$authors" -v files="$files" -v spacing="$spacing" '
function path(f) { return sprintf("d%02d/f%04d.c", f % 20, f) }
function content(f,   text, k) {
  text = ""
  for (k = 1; k <= count[f]; k++) text = text line[f, k] "\n"
  return text
}
function emit_file(f,   text) {
  text = content(f)
  printf "M 100644 inline %s\ndata %d\n%s\n", path(f), length(text), text
}
function header(i,   a, zone) {
  a = (i * 7) % authors
  zone = (a % 3 == 0) ? "+0000" : (a % 3 == 1) ? "+0100" : "-0500"
  printf "commit refs/heads/master\nmark :%d\n", i + 1
  printf "author Author %02d <author%02d@example.com> %d %s\n", a, a, 1500000000 + i * spacing, zone
  printf "committer Author %02d <author%02d@example.com> %d %s\n", a, a, 1500000000 + i * spacing, zone
  printf "data %d\nchange %d\n", length("change " i), i
  if (i > 0) printf "from :%d\n", i
}
BEGIN {
  srand(20240601)
  for (f = 0; f < files; f++) {
    count[f] = 10
    for (k = 1; k <= 10; k++) line[f, k] = sprintf("int v%d_%d = %d;", f, k, k)
  }
  header(0)
  for (f = 0; f < files; f++) emit_file(f)
  print ""
  for (i = 1; i < commits; i++) {
    header(i)
    for (n = 0; n < 2; n++) {
      f = int(rand() * files)
      k = 1 + int(rand() * count[f])
      line[f, k] = sprintf("int v%d_%d = %d; /* changed in %d */", f, k, i, i)
      count[f]++
      line[f, count[f]] = sprintf("int w%d_%d = %d;", f, count[f], i)
      emit_file(f)
    }
    print ""
  }
}' | git -C "$dest" fast-import --quiet
git -C "$dest" checkout -q -f master
