#!/usr/bin/env bash
# Renders the main window at every route and the shared dialogs over a page,
# in the light and the dark theme, into OUTDIR/light/<name>.png and
# OUTDIR/dark/<name>.png:
#   tools/screenshots.sh OUTDIR [--kind subsonic] [--songs 300]
# The app signs in to a fake server on 127.0.0.1 that serves a generated
# library, syncs it, and is drawn under Xvfb with the xcb platform, so that
# effects draw as on a desktop. Settings, logs and the database live in a
# temporary folder. BUILD_DIR chooses the build (default build/ci).
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT="$(pwd)"

if [ $# -lt 1 ] || [[ "$1" == -* ]]; then
  echo "usage: $0 OUTDIR [--kind KIND] [--songs N]" >&2
  exit 2
fi
OUT="$(mkdir -p "$1" && cd "$1" && pwd)"
shift
KIND=subsonic
SONGS=300
while [ $# -gt 0 ]; do
  case "$1" in
    --kind) KIND="$2"; shift 2 ;;
    --songs) SONGS="$2"; shift 2 ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
  esac
done

BUILD="${BUILD_DIR:-$ROOT/build/ci}"
if [ ! -f "$BUILD/build.ninja" ]; then
  cmake --preset ci
fi
cmake --build "$BUILD" -j "${JOBS:-3}" --target velloria-screenshots velloria-fake-server

WORK="$(mktemp -d -t velloria-shots-XXXXXX)"
SERVER_PID=""
cleanup() {
  if [ -n "$SERVER_PID" ]; then kill "$SERVER_PID" 2>/dev/null || true; wait "$SERVER_PID" 2>/dev/null || true; fi
  rm -rf "$WORK"
}
trap cleanup EXIT
mkdir -p "$WORK"/{data,config,cache,runtime,home}
chmod 700 "$WORK/runtime"

# The build may carry the sanitizers: the pictures do not wait on leak reports.
export ASAN_OPTIONS="detect_leaks=0"

"$BUILD/bin/velloria-fake-server" --kind "$KIND" --songs "$SONGS" --playlists 3 >"$WORK/server.txt" 2>&1 &
SERVER_PID=$!
for _ in $(seq 100); do
  grep -q "listening on" "$WORK/server.txt" && break
  if ! kill -0 "$SERVER_PID" 2>/dev/null; then cat "$WORK/server.txt" >&2; exit 1; fi
  sleep 0.1
done
LINE="$(grep "listening on" "$WORK/server.txt")"
URL="$(sed -E 's/.*listening on ([^ ]+).*/\1/' <<<"$LINE")"
USER_NAME="$(sed -E 's/.* user=([^ ]+).*/\1/' <<<"$LINE")"
PASSWORD="$(sed -E 's/.* password=([^ ]+).*/\1/' <<<"$LINE")"

env HOME="$WORK/home" XDG_DATA_HOME="$WORK/data" XDG_CONFIG_HOME="$WORK/config" \
  XDG_CACHE_HOME="$WORK/cache" XDG_RUNTIME_DIR="$WORK/runtime" QT_QPA_PLATFORM=xcb \
  xvfb-run -a -s '-screen 0 1280x1024x24' \
  "$BUILD/bin/velloria-screenshots" --out "$OUT" --kind "$KIND" --url "$URL" \
  --user "$USER_NAME" --password "$PASSWORD"
