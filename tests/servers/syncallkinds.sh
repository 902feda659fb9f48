#!/usr/bin/env bash
# For every server kind: serves a generated library of 2,000 songs with the
# fake-server runner on 127.0.0.1, syncs it with bench_sync and checks
# that exactly what the fake serves was stored. Not timed: the figures are the
# bench's business, this only reads its counts.
#   syncallkinds.sh <velloria-fake-server> <bench_sync> [kind...]
set -uo pipefail
FAKE="$1"
BENCH="$2"
shift 2
KINDS=("$@")
[ ${#KINDS[@]} -eq 0 ] && KINDS=(subsonic navidrome jellyfin emby plex audiostation)

SONGS=2000
ALBUMS=160
ARTISTS=60
PLAYLISTS=4
# The runner's playlists hold fifty songs each.
ENTRIES=$((PLAYLISTS * 50))

WORK="$(mktemp -d -t velloria-syncall-XXXXXX)"
SERVER=""
stop_server() {
  if [ -n "$SERVER" ]; then
    kill "$SERVER" 2>/dev/null
    wait "$SERVER" 2>/dev/null
    SERVER=""
  fi
}
trap 'stop_server; rm -rf "$WORK"' EXIT

failures=0
for kind in "${KINDS[@]}"; do
  out="$WORK/$kind.server"
  "$FAKE" --kind "$kind" --port 0 --songs "$SONGS" --albums "$ALBUMS" --artists "$ARTISTS" \
    --playlists "$PLAYLISTS" >"$out" 2>"$WORK/$kind.server-err" &
  SERVER=$!
  line=""
  for _ in $(seq 300); do
    line="$(head -n 1 "$out")"
    [ -n "$line" ] && break
    kill -0 "$SERVER" 2>/dev/null || break
    sleep 0.1
  done
  url="$(sed -n 's/.*listening on \([^ ]*\).*/\1/p' <<<"$line")"
  user="$(sed -n 's/.* user=\([^ ]*\).*/\1/p' <<<"$line")"
  password="$(sed -n 's/.* password=\([^ ]*\).*/\1/p' <<<"$line")"
  if [ -z "$url" ]; then
    echo "FAIL $kind: the fake server did not start"
    cat "$WORK/$kind.server-err"
    failures=$((failures + 1))
    stop_server
    continue
  fi

  figures="$WORK/$kind.figures"
  "$BENCH" --kind "$kind" --url "$url" --user "$user" --password "$password" \
    --db "$WORK/$kind.db" >"$figures" 2>"$WORK/$kind.bench-err"
  rc=$?
  stop_server
  if [ $rc -ne 0 ]; then
    echo "FAIL $kind: bench_sync exited with $rc"
    cat "$WORK/$kind.bench-err"
    failures=$((failures + 1))
    continue
  fi

  value_of() {
    sed -n "s/^figure: $1 value=\([0-9]*\)\(\.[0-9]*\)\{0,1\} .*/\1/p" "$figures"
  }
  ok=1
  for check in "songs_stored $SONGS" "albums_stored $ALBUMS" "artists_stored $ARTISTS" \
    "playlists_stored $PLAYLISTS" "playlist_entries_stored $ENTRIES"; do
    set -- $check
    got="$(value_of "$1")"
    if [ "$got" != "$2" ]; then
      echo "FAIL $kind: $1 is ${got:-missing}, the fake serves $2"
      ok=0
    fi
  done
  if [ $ok -eq 1 ]; then
    echo "ok $kind: $SONGS songs, $ALBUMS albums, $ARTISTS artists, $PLAYLISTS playlists"
  else
    failures=$((failures + 1))
  fi
done

[ $failures -eq 0 ]
