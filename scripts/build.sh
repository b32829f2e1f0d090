#!/usr/bin/env bash
# Configures and builds into build/ (Release unless BUILD_TYPE says otherwise;
# TORNQUIL_BUILD_DIR names another folder). Compiles through ccache when it is
# installed; paths are taken relative to the checkout, so that clones and
# worktrees share the cache.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${TORNQUIL_BUILD_DIR:-$root/build}
launcher=()
if command -v ccache >/dev/null; then
    export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$root} CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-Release}" "${launcher[@]}" "$@" >/dev/null
cmake --build "$build" -j"$(nproc)"
