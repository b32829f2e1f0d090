#!/usr/bin/env bash
# Installs the build into a temporary staging folder (DESTDIR) as a package
# would, and checks what lands there: the tree of files, the desktop entry
# and the metadata as the desktop's own validators read them, that the names
# they refer to are installed, and that the installed executable answers
# --version and --help without any display.
# Usage: install_test.sh <build folder> <application id> <version>
set -euo pipefail
build=$1 id=$2 version=$3
source_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
failures=0
fail() { echo "install test: $*" >&2; failures=$((failures + 1)); }

DESTDIR=$stage cmake --install "$build" --prefix /usr >/dev/null

expected="usr/bin/tornquil
usr/libexec/tornquil/tornquil-ssh-askpass
usr/share/applications/$id.desktop
usr/share/icons/hicolor/scalable/apps/$id.svg
usr/share/metainfo/$id.metainfo.xml
usr/share/tornquil/LogoPrint.bmp
usr/share/tornquil/myEmptyReport.fr3"
actual=$(cd "$stage" && find . ! -type d | sed 's|^\./||' | LC_ALL=C sort)
[ "$actual" = "$expected" ] || fail "installed tree differs:
$(diff <(echo "$expected") <(echo "$actual") || true)"

usr=$stage/usr
[ -x "$usr/bin/tornquil" ] || fail "usr/bin/tornquil is not executable"
[ -x "$usr/libexec/tornquil/tornquil-ssh-askpass" ] || fail "the SSH askpass helper is not executable"
for f in myEmptyReport.fr3 LogoPrint.bmp; do
    cmp -s "$source_dir/resources/$f" "$usr/share/tornquil/$f" || fail "usr/share/tornquil/$f is not resources/$f"
done

desktop=$usr/share/applications/$id.desktop
metainfo=$usr/share/metainfo/$id.metainfo.xml
desktop-file-validate "$desktop" || fail "desktop-file-validate rejects $id.desktop"
appstreamcli validate --no-net --explain "$metainfo" || fail "appstreamcli rejects $id.metainfo.xml"

# What the entry and the metadata name is what was installed.
value() { sed -n "s/^$1=//p" "$desktop"; }
[ "$(value Name)" = Tornquil ] || fail "desktop entry Name is '$(value Name)'"
[ "$(value Categories)" = "Development;Database;" ] || fail "desktop entry Categories is '$(value Categories)'"
exec_program=$(value Exec | cut -d' ' -f1)
[ -x "$usr/bin/$exec_program" ] || fail "Exec names '$exec_program', not an installed program"
[ -f "$usr/share/icons/hicolor/scalable/apps/$(value Icon).svg" ] || fail "Icon '$(value Icon)' is not installed"
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" || fail "metadata launches another entry"
grep -q "<release version=\"$version\" date=\"[0-9-]*\"/>" "$metainfo" || fail "metadata has no release $version"
grep -q "<screenshot type=\"default\">" "$metainfo" || fail "metadata has no screenshot"

# No display at all: --version and --help are answered before the GUI starts.
out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$usr/bin/tornquil" --version) ||
    fail "tornquil --version failed"
[ "$out" = "Tornquil $version" ] || fail "tornquil --version printed '$out'"
out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$usr/bin/tornquil" --help) ||
    fail "tornquil --help failed"
grep -q -- "--layout <file>" <<<"$out" || fail "tornquil --help printed: $out"
# A mistake goes to standard error with the usage, and ends with 1.
set +e
err=$(QT_QPA_PLATFORM=offscreen "$usr/bin/tornquil" --no-such-option 2>&1 >/dev/null)
rc=$?
set -e
[ $rc = 1 ] && grep -q "Unknown option 'no-such-option'" <<<"$err" ||
    fail "tornquil --no-such-option ended with $rc: $err"

[ $failures -eq 0 ] || exit 1
echo "install test: the staged install of Tornquil $version is complete and valid"
