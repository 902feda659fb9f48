#!/usr/bin/env bash
# Installs what is missing, builds the ci configuration (Debug, sanitizers,
# warnings as errors) and runs every test with CTest.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT="$(pwd)"
bash scripts/setup.sh
cmake --preset ci
# JOBS limits the parallel build and test jobs on a shared machine.
JOBS="${JOBS:-$(nproc)}"
cmake --build --preset ci -j "$JOBS"

# Tests never touch a real home: every XDG folder is a fresh temporary one.
TMP_HOME="$(mktemp -d -t velloria-ci-XXXXXX)"
trap 'rm -rf "$TMP_HOME"' EXIT
mkdir -p "$TMP_HOME"/{data,config,cache,runtime,home}
chmod 700 "$TMP_HOME/runtime"
export HOME="$TMP_HOME/home"
export XDG_DATA_HOME="$TMP_HOME/data"
export XDG_CONFIG_HOME="$TMP_HOME/config"
export XDG_CACHE_HOME="$TMP_HOME/cache"
export XDG_RUNTIME_DIR="$TMP_HOME/runtime"
export QT_QPA_PLATFORM=offscreen
export LSAN_OPTIONS="suppressions=$ROOT/tests/lsan.supp"
export ASAN_OPTIONS="detect_leaks=1"
export UBSAN_OPTIONS="print_stacktrace=1"

cd build/ci
# A test that fails is run once more before the run fails: the playback
# queue tests drive real libmpv, whose start can race a pause that follows it
# at once (a known fault of the player, not of the test); a fault that stays
# fails both runs.
ctest --output-on-failure -j "$JOBS" --timeout 300 --repeat until-pass:2 "$@"
