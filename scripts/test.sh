#!/usr/bin/env bash
# Installs what is missing, builds, starts a private sandbox server and a
# private keyring, runs every test with ctest, and stops what it started.
# Exits non-zero when anything fails.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${TORNQUIL_BUILD_DIR:-$root/build}
server_dir="$build/sandbox-test"

"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"

cleanup() { "$root/scripts/sandbox-server.sh" stop "$server_dir" || true; }
trap cleanup EXIT
trap 'exit 130' INT TERM

"$root/scripts/sandbox-server.sh" start "$server_dir"
# shellcheck disable=SC1091
. "$server_dir/env"

# Tests run headless whatever the caller's desktop is.
unset DISPLAY WAYLAND_DISPLAY
export QT_QPA_PLATFORM=offscreen
dbus-run-session -- "$root/scripts/with-keyring.sh" \
    ctest --test-dir "$build" --output-on-failure -j"$(nproc)" </dev/null
