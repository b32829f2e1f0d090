#!/usr/bin/env bash
# Configures and builds the whole tree with AddressSanitizer and
# UndefinedBehaviorSanitizer into build-asan/ (its own folder, so that the
# Release build in build/ stays incremental). Any undefined behaviour stops the
# program, as a memory error does.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
flags="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
TORNQUIL_BUILD_DIR=${TORNQUIL_ASAN_BUILD_DIR:-$root/build-asan} BUILD_TYPE=RelWithDebInfo \
    "$root/scripts/build.sh" -DCMAKE_CXX_FLAGS="$flags" \
    -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" "$@"
