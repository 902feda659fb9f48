#!/usr/bin/env bash
# Starts a fake Subsonic-style server on 127.0.0.1 that serves a generated
# library of a few hundred songs of short generated audio, and prints what to
# log in with, so the app can be tried without a media server of one's own.
# SONGS and PORT change the size of the library and the port. Ctrl-C stops it.
set -euo pipefail
cd "$(dirname "$0")/.."
SONGS="${SONGS:-300}"
PORT="${PORT:-4040}"

bash scripts/setup.sh
cmake --preset dev >/dev/null
cmake --build --preset dev --target velloria-fake-server velloria velloria-bench-sync >/dev/null

OUT="$(mktemp -t velloria-demo-XXXXXX)"
build/dev/bin/velloria-fake-server --kind subsonic --songs "$SONGS" --port "$PORT" >"$OUT" &
SERVER=$!
trap 'kill "$SERVER" 2>/dev/null || true; rm -f "$OUT"' EXIT INT TERM

line=""
for _ in $(seq 100); do
  line="$(head -n 1 "$OUT")"
  [ -n "$line" ] && break
  kill -0 "$SERVER" 2>/dev/null || break
  sleep 0.1
done
address="$(sed -n 's/.*listening on \([^ ]*\).*/\1/p' <<<"$line")"
user="$(sed -n 's/.* user=\([^ ]*\).*/\1/p' <<<"$line")"
password="$(sed -n 's/.* password=\([^ ]*\).*/\1/p' <<<"$line")"
if [ -z "$address" ]; then
  echo "the fake server did not start: $line" >&2
  exit 1
fi

cat <<TEXT
A fake Subsonic server with $SONGS songs is running. Start the app in another
terminal (bash scripts/run.sh), choose Subsonic on its login page and sign in with:
  address:  $address
  user:     $user
  password: $password
To copy this library into a database without the window (here demo.db):
  build/dev/bench/velloria-bench-sync --kind subsonic --url $address \\
    --user $user --password $password --db demo.db
Press Ctrl-C here to stop the server.
TEXT
wait "$SERVER"
