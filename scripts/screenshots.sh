#!/usr/bin/env bash
# Takes a screenshot of the main window on each tab, headless, into the given folder
# (default: screenshots/, which git ignores).
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(realpath -m "${1:-screenshots}")
mkdir -p "$out"
./scripts/build.sh default >/dev/null
VAULTINE_SCREENSHOTS="$out" QT_QPA_PLATFORM=offscreen \
  build/default/tests/gui/vaultine_gui_tests screenshotsOfEveryTab >/dev/null
ls "$out"/main-*.png
