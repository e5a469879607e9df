#!/usr/bin/env bash
# Runs the window tests on a real X server with a window manager (Xvfb and openbox, 1280x720):
# all of them and the wizards' at normal scale, then the fitting and mouse tests at doubled scale. Expects the
# default build; the test script runs it after ctest.
set -euo pipefail
cd "$(dirname "$0")/.."
tests=$PWD/build/default/tests/gui/vaultine_gui_tests
wizards=$PWD/build/default/tests/gui/vaultine_wizard_tests
work=$(mktemp -d)
xvfb=""
wm=""
cleanup() {
  [ -n "$wm" ] && kill "$wm" 2>/dev/null || true
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
Xvfb -displayfd 3 -screen 0 1280x720x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(cat "$work/display")"
# openbox's own settings stay out of the user's folders.
XDG_CONFIG_HOME=$work openbox --sm-disable >"$work/openbox.log" 2>&1 &
wm=$!
for _ in $(seq 100); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  sleep 0.1
done
unset QT_QPA_PLATFORM WAYLAND_DISPLAY
export QT_QPA_PLATFORM=xcb
echo "X server $DISPLAY with openbox, scale 1"
"$tests" -silent "$@"
if [ $# -eq 0 ]; then
  "$wizards" -silent
fi
echo "X server $DISPLAY with openbox, scale 2"
QT_SCALE_FACTOR=2 "$tests" ${VAULTINE_XVFB_VERBOSE:--silent} everyWindowFitsTheScreen theMouseWorksThroughTheMainWindowAndADialog
