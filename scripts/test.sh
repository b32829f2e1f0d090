#!/usr/bin/env bash
# Installs what is missing, builds, starts a private sandbox server and a
# private keyring, runs every test with ctest, and stops what it started.
# In CI (CI=true), or with TORNQUIL_SANITIZE=1, the whole suite runs a second
# time in the AddressSanitizer/UndefinedBehaviorSanitizer build (build-asan/),
# and each fuzz target then runs for a fixed time there.
# Exits non-zero when anything fails.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${TORNQUIL_BUILD_DIR:-$root/build}
asan_build=${TORNQUIL_ASAN_BUILD_DIR:-$root/build-asan}
server_dir="$build/sandbox-test"
sanitize=${TORNQUIL_SANITIZE:-}
[ "${CI:-}" = true ] && sanitize=${sanitize:-1}
fuzz_seconds=${TORNQUIL_FUZZ_SECONDS:-30}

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
run_suite() {
    dbus-run-session -- "$root/scripts/with-keyring.sh" \
        ctest --test-dir "$1" --output-on-failure -j"$(nproc)" </dev/null
}
run_suite "$build"

[ "$sanitize" = 1 ] || exit 0

echo "test: building the sanitizer build in $asan_build"
TORNQUIL_ASAN_BUILD_DIR=$asan_build "$root/scripts/build-asan.sh"
# Any report stops the program with a failure; leaks are reported at exit.
export ASAN_OPTIONS=halt_on_error=1:abort_on_error=1:detect_leaks=1:detect_stack_use_after_return=1:strict_string_checks=1:check_initialization_order=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export LSAN_OPTIONS=suppressions=$root/tests/sanitizer/lsan.supp:print_suppressions=0
programs=$(ctest --test-dir "$asan_build" -N | sed -n 's/^Total Tests: //p')
echo "test: sanitizer pass, $programs tests (ASan + UBSan, halt_on_error)"
run_suite "$asan_build"

echo "test: fuzzing each target for ${fuzz_seconds} s in the sanitizer build"
for target in "$asan_build"/tests/fuzz/*_fuzz; do
    name=$(basename "$target" _fuzz)
    work=$(mktemp -d)
    echo "test: fuzz target $name"
    (cd "$work" && "$target" --seconds "$fuzz_seconds" --seed "${TORNQUIL_FUZZ_SEED:-1}" \
        "$root/tests/fuzz/corpus/$name") || {
        echo "test: fuzz target $name failed; the failing input is in $work" >&2
        exit 1
    }
    rm -rf "$work"
done
echo "test: sanitizer pass and fuzzing passed"
