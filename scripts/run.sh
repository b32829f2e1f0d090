#!/usr/bin/env bash
# Installs what is missing, builds, starts the private sample server with the
# sample data and opens Tornquil with that server in its list. The demo keeps
# its settings and files under build/demo, away from the user's own.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${TORNQUIL_BUILD_DIR:-$root/build}
demo="$build/demo"

"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"

cleanup() { "$root/scripts/sandbox-server.sh" stop "$demo/server" || true; }
trap cleanup EXIT
trap 'exit 130' INT TERM
"$root/scripts/sandbox-server.sh" start "$demo/server"
# shellcheck disable=SC1091
. "$demo/server/env"

export XDG_CONFIG_HOME="$demo/config" TORNQUIL_HOME="$demo/home"
mkdir -p "$XDG_CONFIG_HOME" "$TORNQUIL_HOME"
"$build/src/tools/tornquil-demo-setup" "Sample server" "$TORNQUIL_TEST_HOST" "$TORNQUIL_TEST_PORT" "$TORNQUIL_TEST_USER"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "run: no display found; starting Tornquil on a virtual one (xvfb-run)" >&2
    xvfb-run -a -s "-screen 0 1280x800x24" "$build/src/tornquil"
else
    "$build/src/tornquil"
fi
