#!/bin/sh
# Runs a test against a Secret Service of its own: a private session bus and a
# keyring daemon unlocked for the run, in throwaway HOME and XDG_RUNTIME_DIR, so
# the user's keychain is never touched and a clean machine needs nothing running.
# Usage: with-secret-service.sh <command> [args...]
set -eu

if [ -z "${VELLORIA_SECRET_SERVICE_BUS:-}" ]; then
    tmp="$(mktemp -d -t velloria-keyring-XXXXXX)"
    mkdir -p "$tmp/home" "$tmp/runtime"
    chmod 700 "$tmp/runtime"
    status=0
    HOME="$tmp/home" XDG_RUNTIME_DIR="$tmp/runtime" VELLORIA_SECRET_SERVICE_BUS=1 \
        dbus-run-session -- "$0" "$@" || status=$?
    rm -rf "$tmp" 2>/dev/null || true
    exit "$status"
fi

# Inside the private bus: start the daemon in the foreground so it can be ended.
printf '%s' velloria-test |
    gnome-keyring-daemon --foreground --unlock --components=secrets >/dev/null 2>&1 &
daemon=$!
trap 'kill "$daemon" 2>/dev/null || true; wait "$daemon" 2>/dev/null || true' EXIT

tries=0
until gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
        --method org.freedesktop.DBus.NameHasOwner org.freedesktop.secrets 2>/dev/null |
        grep -q true; do
    tries=$((tries + 1))
    if [ "$tries" -gt 100 ]; then
        echo "with-secret-service: the keyring daemon did not start" >&2
        exit 1
    fi
    sleep 0.1
done

"$@"
