#!/usr/bin/env bash
# Starts a fake Subsonic-style server on 127.0.0.1 that serves a generated
# library of a few hundred songs of generated tones, and prints what to sign in
# with, so the app can be tried without a media server of one's own.
# SONGS, SONG_SECONDS and PORT change the size of the library, the length of each
# song and the port. Ctrl-C stops it.
set -euo pipefail
cd "$(dirname "$0")/.."
SONGS="${SONGS:-300}"
SECONDS_EACH="${SONG_SECONDS:-30}"
PORT="${PORT:-4040}"

bash scripts/setup.sh
cmake --preset dev >/dev/null
cmake --build --preset dev --target velloria-fake-server velloria >/dev/null

OUT="$(mktemp -t velloria-demo-XXXXXX)"
build/dev/bin/velloria-fake-server --kind subsonic --songs "$SONGS" --seconds "$SECONDS_EACH" \
  --playlists 3 --port "$PORT" >"$OUT" &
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
A fake Subsonic server with $SONGS songs is running.

In another terminal start the app:

  bash scripts/run.sh

On its login page choose "Subsonic" and sign in with:

  address:  $address
  user:     $user
  password: $password

then press "Enter Home Page". The library is copied in the background; choose
"Songs" in the sidebar and click a song to play it (each song is a
${SECONDS_EACH}-second tone). The player bar at the bottom pauses and skips
(its buttons show while the pointer is over its title; Space and Ctrl+Right
do the same), and the desktop's media controls show the song. Quit the app
(Ctrl+Q) and start it again: the queue and the song are where you left them.

Press Ctrl-C here to stop the server.
TEXT
wait "$SERVER"
