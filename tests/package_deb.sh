#!/bin/bash
# SPDX-FileCopyrightText: 2026 The Korvena developers
# SPDX-License-Identifier: GPL-3.0-or-later

# The Debian package of this build: exactly the files it should hold, owned by root; run-time
# dependencies found by dpkg-shlibdeps; the icon at every size of the icon theme and as SVG; the
# desktop entry and the icons named after the AppStream id; the desktop entry, the AppStream
# metadata and the package itself pass their validators (lintian: no error). As root, where no korvena package is
# installed yet, it is installed with apt-get, run from /usr/bin and purged again; elsewhere that
# step is skipped with a message.
# Argument: the build directory.
set -euo pipefail

build=$(realpath "$1")
tmp=$(mktemp -d "${TMPDIR:-/tmp}/korvena-package.XXXXXX")
installed_here=0
cleanup() {
    if [ "$installed_here" = 1 ]; then
        dpkg --purge korvena >/dev/null 2>&1 || true
    fi
    rm -rf "$tmp"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}
check() { [ "$2" = "$3" ] || fail "$1: expected '$2', got '$3'"; }

# A package of its own in a directory of its own, so that `make package` is not disturbed.
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$tmp/out" >"$tmp/cpack.log" 2>&1 ||
    { cat "$tmp/cpack.log" >&2; fail "cpack failed"; }
debs=("$tmp"/out/korvena_*.deb)
check "packages made" 1 "${#debs[@]}"
deb=${debs[0]}
version=$("$build/korvena" --version | sed -n 's/^korvena //p')
check "file name" "korvena_${version}_$(dpkg --print-architecture).deb" "$(basename "$deb")"

echo "== dpkg-deb -I"
dpkg-deb -I "$deb"
check "Package" korvena "$(dpkg-deb -f "$deb" Package)"
check "Version" "$version" "$(dpkg-deb -f "$deb" Version)"
depends=$(dpkg-deb -f "$deb" Depends)
for library in libc6 libstdc++6 libsdl2-2.0-0 libpng16-16; do
    pattern=${library//+/\\+} # libstdc++6
    grep -qE "(^|, )$pattern( \(|,|$)" <<<"$depends" || fail "Depends lacks $library: $depends"
done
# Found by dpkg-shlibdeps: every dependency carries the least version its symbols need.
grep -qE '(^|, )libsdl2-2.0-0 \(>= [0-9.]+\)' <<<"$depends" || fail "no version on SDL: $depends"

# --- The files: exactly these, and no directory CPack made group-writable ---
# The desktop entry and the icons are named after the AppStream id, whatever the build set it to.
metainfo=$(dpkg-deb -c "$deb" | awk '{print $6}' | grep '^\./usr/share/metainfo/.*\.metainfo\.xml$')
id=$(basename "$metainfo" .metainfo.xml)
sizes=(16 32 48 64 128 256)
icons=$(for size in "${sizes[@]}"; do
    echo "./usr/share/icons/hicolor/${size}x${size}/apps/$id.png"
done)
expected=$(sort <<EOF
./usr/bin/korvena
./usr/bin/korvena-figures
./usr/share/applications/$id.desktop
./usr/share/bash-completion/completions/korvena
./usr/share/bash-completion/completions/korvena-figures
./usr/share/doc/korvena/changelog.gz
./usr/share/doc/korvena/copyright
$icons
./usr/share/icons/hicolor/scalable/apps/$id.svg
./usr/share/korvena/models/diska.3d
./usr/share/korvena/models/korvena.3d
./usr/share/korvena/models/quenlax.3d
./usr/share/korvena/models/tochka.3d
./usr/share/man/man1/korvena-figures.1.gz
./usr/share/man/man1/korvena.1.gz
$metainfo
EOF
)
check "files in the package" "$expected" "$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | sort)"
check "owners other than root/root" "" "$(dpkg-deb -c "$deb" | awk '$2 != "root/root"')"
check "modes other than 755 and 644" "" \
    "$(dpkg-deb -c "$deb" | awk '$1 != "drwxr-xr-x" && $1 != "-rwxr-xr-x" && $1 != "-rw-r--r--"')"

root=$tmp/root
dpkg-deb -x "$deb" "$root"
for page in korvena korvena-figures; do
    zcat "$root/usr/share/man/man1/$page.1.gz" | cmp -s - "$(dirname "$0")/../docs/$page.1" ||
        fail "$page.1.gz is not docs/$page.1"
done
file -b "$root/usr/bin/korvena" | grep -q ', stripped' || fail "the binary is not stripped"

# --- The icons: each PNG a square of its directory's size, the SVG a square drawing ---
for size in "${sizes[@]}"; do
    check "the ${size}x$size icon" "PNG image data, $size x $size, 8-bit/color RGBA, non-interlaced" \
        "$(file -b "$root/usr/share/icons/hicolor/${size}x${size}/apps/$id.png")"
done
python3 - "$root/usr/share/icons/hicolor/scalable/apps/$id.svg" <<'PYTHON' || fail "the SVG icon"
import sys, xml.etree.ElementTree as tree
svg = tree.parse(sys.argv[1]).getroot()
assert svg.tag == "{http://www.w3.org/2000/svg}svg", svg.tag
x, y, width, height = map(float, svg.get("viewBox").split())
assert width == height > 0, svg.get("viewBox")
assert list(svg.iter("{http://www.w3.org/2000/svg}rect")), "no drawing"
PYTHON

# --- The validators ---
desktop=$root/usr/share/applications/$id.desktop
echo "== desktop-file-validate $id.desktop"
desktop-file-validate "$desktop" || fail "desktop-file-validate"
echo "(no output: valid)"
check "the desktop entry's program" korvena "$(sed -n 's/^Exec=//p' "$desktop")"
check "the desktop entry's icon" "$id" "$(sed -n 's/^Icon=//p' "$desktop")"
echo "== appstreamcli validate --no-net --pedantic $(basename "$metainfo")"
appstreamcli validate --no-net --pedantic "$root/$metainfo" || fail "appstreamcli validate"
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$root/$metainfo" ||
    fail "the metadata does not launch $id.desktop"
grep -q "<icon type=\"stock\">$id</icon>" "$root/$metainfo" || fail "the metadata names no icon $id"
echo "== lintian"
lint=0
lintian --fail-on error --display-info "$deb" >"$tmp/lintian.log" 2>&1 || lint=$?
grep -v '^running with root privileges' "$tmp/lintian.log" || true
[ "$lint" = 0 ] || fail "lintian reports an error"
echo "(lintian: no error)"

# --- Installed on this machine, where root allows ---
if [ "$(id -u)" -ne 0 ]; then
    echo "SKIP: installing the package needs root"
elif dpkg-query -W -f='${Status}' korvena 2>/dev/null | grep -q "install ok installed"; then
    echo "SKIP: a korvena package is already installed here; it is left as it is"
else
    echo "== apt-get install $(basename "$deb")"
    installed_here=1
    DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends \
        -o DPkg::Lock::Timeout=300 "$deb" </dev/null >"$tmp/apt.log" 2>&1 ||
        { cat "$tmp/apt.log" >&2; fail "apt-get install failed"; }
    check "/usr/bin/korvena --version" "korvena $version" "$(/usr/bin/korvena --version | head -n 1)"
    check "man -w korvena" /usr/share/man/man1/korvena.1.gz "$(man -w korvena)"
    for program in korvena korvena-figures; do
        check "the installed completion of $program" "complete -F _${program//-/_} $program" \
            "$(bash -c "source /usr/share/bash-completion/completions/$program && complete -p $program")"
    done
    # The installed layout: C: in the data directory, made with the models, and the program runs
    # to the end of its input.
    home=$tmp/home
    mkdir "$home"
    code=0
    env -u XDG_DATA_HOME -u KORVENA_DRIVE_C HOME="$home" timeout 30 /usr/bin/korvena --headless \
        </dev/null >"$tmp/run.out" 2>&1 || code=$?
    check "the installed program's exit code" 0 "$code"
    [ -f "$home/.local/share/korvena/drive_c/tp/3dobjs/quenlax.3d" ] ||
        fail "the installed program made no C: with the models"
    dpkg --purge korvena >/dev/null
    installed_here=0
    [ ! -e /usr/bin/korvena ] || fail "/usr/bin/korvena is left after the purge"
    echo "installed, ran korvena $version from /usr/bin, purged"
fi

echo "package_deb: all checks passed"
