#!/usr/bin/env bash
# Times our gitinspector against the plain git runs it needs (git log --numstat, git ls-tree and one
# git blame per file, blames as parallel as ours), on a synthetic repository of 20,000 commits by
# 50 authors over 2,000 files and on the small `sample` repository; then our time with parallel
# blame against one blame at a time.
#   bench/gitinspector_bench.sh [GITINSPECTOR]
# BENCH_COMMITS, BENCH_AUTHORS, BENCH_FILES change the synthetic size; BENCH_DIR the scratch folder.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
tool=${1:-${BENCH_BUILD_DIR:-$root/build/release}/gitinspector}
if [ ! -x "$tool" ]; then
  cmake --preset release -S "$root" >/dev/null
  cmake --build "$root/build/release" --target gitinspector >/dev/null
fi
commits=${BENCH_COMMITS:-20000} authors=${BENCH_AUTHORS:-50} files=${BENCH_FILES:-2000}
work=${BENCH_DIR:-${TMPDIR:-/tmp}/quarvex-gitinspector-bench}
jobs=$(nproc); [ "$jobs" -gt 8 ] && jobs=8
export LC_ALL=C TZ=UTC
# The work of a report itself, each run afresh: no blame or log cache.
export QUARVEX_GITINSPECTOR_CACHE_MB=0 QUARVEX_GIT_LOG_CACHE_MB=0

repo="$work/synthetic-$commits-$authors-$files"
if [ ! -d "$repo/.git" ]; then
  "$root/bench/make-synthetic-repo.sh" "$commits" "$authors" "$files" "$repo"
  # As `git gc` leaves a repository: a commit graph with changed-path filters.
  git -C "$repo" commit-graph write --reachable --changed-paths
fi

seconds() { # seconds REPEATS COMMAND...: wall time of REPEATS runs
  local n=$1; shift
  local start end
  start=$(date +%s.%N)
  for ((i = 0; i < n; i++)); do "$@" >/dev/null; done
  end=$(date +%s.%N)
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", b - a }'
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

ours() { # ours JOBS FOLDER
  QUARVEX_GITINSPECTOR_JOBS=$1 "$tool" --format=json -m -r -l -T -w "$2"
}
# The git runs a report needs, blames $jobs at a time like ours. Blamed files: the default types.
plain_git() { # plain_git FOLDER
  git -C "$1" log -z --numstat -w --no-merges --date=short \
    '--format=%x01%H%x00%ct%x00%cd%x00%aN%x00%aE' HEAD -- >/dev/null
  git -C "$1" ls-tree -r -z --full-tree HEAD | sed -z 's/^[^\t]*\t//' |
    grep -zE '\.(java|c|cc|cpp|h|hh|hpp|py|glsl|rb|js|sql)$' |
    (cd "$1" && xargs -0 -r -n 1 -P "$jobs" git blame --porcelain -w --root --no-textconv HEAD -- >/dev/null)
}

report() { # report NAME REPEATS FOLDER: sets t_ours and prints the comparison
  local t_git
  t_git=$(seconds "$2" plain_git "$3")
  t_ours=$(seconds "$2" ours "$jobs" "$3")
  echo "$1: ours ${t_ours}s, plain git ${t_git}s ($2 runs, $jobs parallel blames)"
  echo "gitinspector_vs_git[$1]: $(ratio "$t_ours" "$t_git") (target <= 1.3)"
  ratio_now=$(ratio "$t_ours" "$t_git")
}

sample_sh=""
for candidate in "$root/../shared" "$root/../../shared"; do
  [ -f "$candidate/research/gitinspector-samples/make-sample-repos.sh" ] &&
    sample_sh="$candidate/research/gitinspector-samples/make-sample-repos.sh" && break
done
if [ -n "$sample_sh" ]; then
  sh "$sample_sh" "$work/samples" >/dev/null
  report sample 20 "$work/samples/sample"
fi

report synthetic 1 "$repo"
t_serial=$(seconds 1 ours 1 "$repo")
echo "synthetic: ${jobs} parallel blames ${t_ours}s, one at a time ${t_serial}s"
echo "gitinspector_vs_git: $ratio_now (target <= 1.3)"
echo "gitinspector_parallel_vs_serial: $(ratio "$t_ours" "$t_serial")"
