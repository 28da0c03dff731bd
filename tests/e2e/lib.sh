# SPDX-FileCopyrightText: 2026 The Korvena developers
# SPDX-License-Identifier: GPL-3.0-or-later

# A small library for end-to-end tests of the real binary in a real X display. Source it:
#     source "$(dirname "$0")/e2e/lib.sh"
# Everything it starts (Xvfb, programs, temporary files) is cleaned up when the script exits.
#
#   e2e_start_xvfb [WxHxD]       start Xvfb on a free display (default 1280x1024x24) and export
#                                DISPLAY for it
#   e2e_tmpdir                   print a new temporary directory (removed at exit)
#   e2e_drive_c BINARY           print a new temporary directory holding the intro's models from
#                                beside BINARY, where the build put them, to serve as C:
#   e2e_start COMMAND [ARG...]   start a program in the background; its pid is in E2E_PID, the
#                                file with its stdout and stderr in E2E_LOG
#   e2e_wait_window NAME [SECS]  wait (default 30 s) for a window whose name matches the regular
#                                expression NAME; print its id
#   e2e_window_size ID           print the window's size as WxH
#   e2e_wait_picture ID [SECS]   wait (default 30 s) until the window shows something other than
#                                black (the intro's first lines)
#   e2e_close_window ID          close the window as a window manager's close button does
#                                (WM_DELETE_WINDOW), so the program sees a regular close
#   e2e_screenshot FILE          save the whole screen as a picture (ImageMagick's import)
#   e2e_wait_exit PID [SECS]     wait (default 30 s) for a program started with e2e_start to end;
#                                its exit code is then in E2E_EXIT (124 after killing it on
#                                time-out). Call it directly, not inside $(...): only this shell
#                                can wait for its children.
#   e2e_fail MESSAGE...          print the message, the programs' logs, and exit 1
#   e2e_check WHAT EXPECTED ACTUAL   e2e_fail unless EXPECTED equals ACTUAL
# Run the test under `set -euo pipefail`: a helper that fails inside $(...) then ends the test.

E2E_TMP=$(mktemp -d "${TMPDIR:-/tmp}/korvena-e2e.XXXXXX")
E2E_LOGS=$E2E_TMP/logs
mkdir -p "$E2E_LOGS"
E2E_PIDS=()
E2E_XVFB_PID=
E2E_STARTED=0

e2e_cleanup() {
    local pid
    for pid in "${E2E_PIDS[@]}"; do
        kill -KILL "$pid" 2>/dev/null || true
    done
    if [ -n "$E2E_XVFB_PID" ]; then
        kill "$E2E_XVFB_PID" 2>/dev/null || true
        wait "$E2E_XVFB_PID" 2>/dev/null || true
    fi
    rm -rf "$E2E_TMP"
}
trap e2e_cleanup EXIT

e2e_fail() {
    echo "FAIL: $*" >&2
    local log
    for log in "$E2E_LOGS"/*; do
        [ -s "$log" ] && { echo "--- $(basename "$log")" >&2; cat "$log" >&2; }
    done
    exit 1
}

e2e_check() {
    [ "$2" = "$3" ] || e2e_fail "$1: expected '$2', got '$3'"
}

e2e_start_xvfb() {
    local screen=${1:-1280x1024x24}
    local fifo=$E2E_TMP/displayfd
    mkfifo "$fifo"
    Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp 3>"$fifo" 2>"$E2E_LOGS/xvfb.err" &
    E2E_XVFB_PID=$!
    local number
    read -r -t 30 number <"$fifo" || e2e_fail "Xvfb did not start"
    export DISPLAY=":$number"
}

e2e_tmpdir() {
    mktemp -d "$E2E_TMP/dir.XXXXXX"
}

e2e_drive_c() {
    local drive
    drive=$(e2e_tmpdir)
    if [ -d "$(dirname "$1")/drive_c/tp" ]; then
        cp -r "$(dirname "$1")/drive_c/tp" "$drive/"
    fi
    echo "$drive"
}

e2e_start() {
    E2E_STARTED=$((E2E_STARTED + 1))
    E2E_LOG=$E2E_LOGS/program-$E2E_STARTED.log
    "$@" >"$E2E_LOG" 2>&1 &
    E2E_PID=$!
    E2E_PIDS+=("$E2E_PID")
}

e2e_wait_window() {
    local id
    id=$(timeout "${2:-30}" xdotool search --sync --onlyvisible --name "$1" 2>/dev/null | head -n 1)
    [ -n "$id" ] || e2e_fail "no window named '$1' appeared"
    echo "$id"
}

e2e_wait_picture() {
    local shot=$E2E_TMP/picture.png deadline=$((SECONDS + ${2:-30}))
    until import -window "$1" "$shot" 2>/dev/null &&
        [ "$(convert "$shot" -format '%[fx:maxima]' info:)" != 0 ]; do
        [ "$SECONDS" -lt "$deadline" ] || e2e_fail "window $1 showed nothing but black"
        sleep 0.1
    done
}

e2e_window_size() {
    xdotool getwindowgeometry "$1" | sed -n 's/^ *Geometry: *//p'
}

e2e_close_window() {
    # xdotool's windowclose destroys the window under the program instead; a client message is
    # what a window manager sends. Built from Xlib, which SDL's development files bring along.
    local helper=$E2E_TMP/close_window
    if [ ! -x "$helper" ]; then
        cc -x c -o "$helper" - -lX11 <<'C' || e2e_fail "cannot build the window-close helper"
#include <X11/Xlib.h>
#include <stdlib.h>
int main(int argc, char** argv) {
    Display* display = XOpenDisplay(NULL);
    if (!display || argc < 2) return 1;
    XEvent event = {0};
    event.xclient.type = ClientMessage;
    event.xclient.window = strtoul(argv[1], NULL, 0);
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = XInternAtom(display, "WM_DELETE_WINDOW", False);
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, event.xclient.window, False, NoEventMask, &event);
    XCloseDisplay(display);
    return 0;
}
C
    fi
    "$helper" "$1" || e2e_fail "cannot send the close request to window $1"
}

e2e_screenshot() {
    import -window root "$1" || e2e_fail "cannot take a screenshot"
}

e2e_wait_exit() {
    local pid=$1 limit=${2:-30} waited=0
    while kill -0 "$pid" 2>/dev/null; do
        if [ "$waited" -ge $((limit * 10)) ]; then
            kill -KILL "$pid" 2>/dev/null || true
            wait "$pid" 2>/dev/null || true
            E2E_EXIT=124
            return 0
        fi
        sleep 0.1
        waited=$((waited + 1))
    done
    E2E_EXIT=0
    wait "$pid" || E2E_EXIT=$?
}
