#!/usr/bin/env bash
# Runs a command with an unlocked desktop keyring (Secret Service) of its own.
# Call it inside `dbus-run-session`, which gives it a private session bus.
set -euo pipefail
[ -n "${DBUS_SESSION_BUS_ADDRESS:-}" ] || { echo "with-keyring: no session bus; run under dbus-run-session" >&2; exit 1; }
keyring_home=$(mktemp -d)
export XDG_DATA_HOME="$keyring_home/data" XDG_RUNTIME_DIR="$keyring_home/run"
mkdir -p "$XDG_DATA_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
# The keyring's own password; it protects a throw-away keyring in a temporary folder.
eval "$(printf '%s' "${TORNQUIL_TEST_KEYRING_PASSWORD:-tornquil-test-keyring}" |
    gnome-keyring-daemon --unlock --components=secrets)"
export GNOME_KEYRING_CONTROL
cleanup() {
    # Only the daemon started here: it is the one whose runtime folder is ours.
    local pid
    for pid in $(pgrep -u "$(id -u)" gnome-keyring-d 2>/dev/null); do
        if tr '\0' '\n' 2>/dev/null <"/proc/$pid/environ" | grep -qx "XDG_RUNTIME_DIR=$XDG_RUNTIME_DIR"; then
            kill "$pid" 2>/dev/null || true
        fi
    done
    rm -rf "$keyring_home"
}
trap cleanup EXIT
status=0
"$@" || status=$?
exit $status
