#!/bin/bash
# SPDX-FileCopyrightText: 2026 The Korvena developers
# SPDX-License-Identifier: GPL-3.0-or-later

# The licence of every file: `reuse lint` finds a copyright and a licence for each file of the
# source tree (its own first lines, or .reuse/dep5) and the text of each licence in LICENSES/;
# and packaging/copyright is in Debian's machine-readable format, each licence it names given
# its text once. Skipped (77) where reuse is not installed, or where the build tree lies inside
# a source tree that is not a git checkout (reuse would take the build's files for sources).
# Arguments: the source directory and the build directory.
set -euo pipefail

src=$(realpath "$1")
build=$(realpath "$2")

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

if ! command -v reuse >/dev/null; then
    echo "SKIP: reuse is not installed (tools/setup.sh all installs it)"
    exit 77
fi
if [ "$(git -C "$src" rev-parse --show-toplevel 2>/dev/null)" != "$src" ]; then
    case "$build/" in
    "$src"/*)
        echo "SKIP: $src is no git checkout, so reuse cannot leave out the build tree $build"
        exit 77
        ;;
    esac
fi

echo "== reuse lint"
out=$(reuse --root "$src" lint 2>&1) || { printf '%s\n' "$out"; fail "reuse lint"; }
printf '%s\n' "$out" | tail -n 1

# python3-debian, which reuse reads .reuse/dep5 with, reads packaging/copyright the same way
# and refuses what the format forbids.
python=""
for candidate in /usr/bin/python3 python3; do
    if "$candidate" -c 'import debian.copyright' 2>/dev/null; then
        python=$candidate
        break
    fi
done
[ -n "$python" ] || fail "no python3 with the module debian.copyright (python3-debian)"
echo "== packaging/copyright"
"$python" - "$src/packaging/copyright" <<'EOF' || fail "packaging/copyright"
import os
import re
import sys

from debian.copyright import Copyright, Error

try:
    with open(sys.argv[1], encoding="utf-8") as f:
        copyright = Copyright(f, strict=True)
except (Error, ValueError) as error:
    sys.exit(f"not in the machine-readable format: {error}")

problems = []
# A licence a Files paragraph names without its text needs a stand-alone paragraph with it.
texts = {}
for paragraph in copyright.all_license_paragraphs():
    name = paragraph.license.synopsis
    if name in texts:
        problems.append(f"License: {name} is given twice")
    if not paragraph.license.text.strip():
        problems.append(f"License: {name} has no text")
    texts[name] = False
for paragraph in copyright.all_files_paragraphs():
    license = paragraph.license
    if not paragraph.copyright or not paragraph.copyright.strip():
        problems.append(f"Files: {' '.join(paragraph.files)} has no copyright")
    for name in re.split(r"\s+(?:and|or)\s+|,\s*", license.synopsis.strip()):
        name = name.strip("()")
        if name in texts:
            texts[name] = True
        elif not license.text.strip():
            problems.append(f"Files: {' '.join(paragraph.files)}: no text for {name}")
problems += [f"License: {name} is named by no Files paragraph" for name, used in texts.items()
             if not used]
# The full texts it points to are where it says, on a system that has them.
with open(sys.argv[1], encoding="utf-8") as f:
    pointed = set(re.findall(r"/usr/share/common-licenses/[\w.+-]+", f.read()))
if os.path.isdir("/usr/share/common-licenses"):
    problems += [f"points to {path}, which is not there" for path in sorted(pointed)
                 if not os.path.isfile(path)]
for problem in problems:
    print(problem, file=sys.stderr)
if problems:
    sys.exit(1)
print(f"{len(list(copyright.all_files_paragraphs()))} Files paragraphs, "
      f"licences {', '.join(texts)}: each with its text")
EOF
echo "reuse_lint: all checks passed"
