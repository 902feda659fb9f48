#!/usr/bin/env bash
# What CI pays on a small machine: a cold ci build and test run in a fresh
# clone, on two cores, with the compiler cache off.
#   tools/build-time.sh [<revision>]      (default: HEAD of this checkout)
# Environment: BUILD_TIME_CORES (default 0,1: the cores taskset pins the run
# to), BUILD_TIME_DIR (where the clone goes; default a temporary folder),
# BUILD_TIME_KEEP=1 keeps the clone afterwards, BUILD_TIME_CCACHE=<folder>
# builds through a compiler cache of its own in that folder instead (run twice
# for a cold and a warm cache; the clones differ in path, as worktrees do).
# Prints `figure:` lines for the configure, build and test seconds, their sum,
# and the disk the build folder takes. The machine's load goes to the lines
# before and after them: compare runs by their ratios, not their seconds.
set -euo pipefail
REPO="$(cd "$(dirname "$0")/.." && pwd)"
REV="$(git -C "$REPO" rev-parse --verify "${1:-HEAD}^{commit}")"
CORES="${BUILD_TIME_CORES:-0,1}"
# The job count follows the cores the run is pinned to.
JOBS="$(taskset -c "$CORES" nproc)"

WORK="$(mktemp -d "${BUILD_TIME_DIR:-${TMPDIR:-/tmp}}/velloria-buildtime-XXXXXX")"
if [ "${BUILD_TIME_KEEP:-0}" != 1 ]; then
  # A ci build folder is several gigabytes: never leave one behind.
  trap 'rm -rf "$WORK"' EXIT
fi
git clone --quiet --shared --no-checkout "$REPO" "$WORK/src"
git -C "$WORK/src" checkout --quiet --detach "$REV"
cd "$WORK/src"

if [ -n "${BUILD_TIME_CCACHE:-}" ]; then
  mkdir -p "$BUILD_TIME_CCACHE"
  export CCACHE_DIR="$(cd "$BUILD_TIME_CCACHE" && pwd)"
  # As the shared cache is set up: paths below the clones' common folder are
  # hashed relative, the build folder itself is not hashed.
  export CCACHE_BASEDIR="$(dirname "$WORK")" CCACHE_NOHASHDIR=1
  unset CCACHE_DISABLE
  ccache --zero-stats >/dev/null
else
  export CCACHE_DISABLE=1
fi
export JOBS
pinned() { taskset -c "$CORES" "$@"; }

# Packages are installed before the clock starts; the figures are the build's.
bash scripts/setup.sh

echo "build-time: $(git log -1 --format='%h %s') on cores $CORES, $JOBS jobs"
echo "build-time: before: $(uptime)"
start=$(date +%s.%N)
pinned cmake --preset ci >"$WORK/configure.log"
configured=$(date +%s.%N)
pinned cmake --build --preset ci -j "$JOBS" >"$WORK/build.log" || {
  tail -40 "$WORK/build.log"
  exit 1
}
built=$(date +%s.%N)
# The run CI makes: test.sh re-checks the configuration and the build, then runs ctest.
test_status=0
pinned bash scripts/test.sh >"$WORK/test.log" 2>&1 || test_status=$?
tested=$(date +%s.%N)
echo "build-time: after: $(uptime)"
if [ "$test_status" -ne 0 ]; then
  grep -E 'tests passed|\*\*\*Failed|Failed|Timeout' "$WORK/test.log" | tail -20 || true
  echo "build-time: scripts/test.sh failed ($test_status)"
fi

seconds() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.0f", b - a }'; }
echo "figure: configure value=$(seconds "$start" "$configured") unit=s"
echo "figure: build value=$(seconds "$configured" "$built") unit=s"
echo "figure: test value=$(seconds "$built" "$tested") unit=s"
echo "figure: total value=$(seconds "$start" "$tested") unit=s"
echo "figure: build_disk value=$(du -sm build/ci | cut -f1) unit=MB"
if [ -n "${BUILD_TIME_CCACHE:-}" ]; then
  ccache --print-stats | awk '
    $1 == "direct_cache_hit" || $1 == "preprocessed_cache_hit" { hits += $2 }
    $1 == "cache_miss" { misses += $2 }
    END { printf "figure: ccache_hits value=%d unit=files\nfigure: ccache_misses value=%d unit=files\n", hits, misses }'
fi
exit "$test_status"
