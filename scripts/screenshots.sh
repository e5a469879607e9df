#!/usr/bin/env bash
# Takes screenshots of the main window on each tab, of a question and a folder dialog, of every
# page of the wizards with their dialogs, of the Add Items dialog, of the settings dialogs' pages,
# of the test-vector dialog, of the registry dialog's pages and of the mail, address book, update
# and Info form windows, headless, at normal and at doubled scale on a 1280x720 screen, into the
# given folder (default: screenshots/, which git ignores). Names end in -1x.png and -2x.png.
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(realpath -m "${1:-screenshots}")
mkdir -p "$out"
./scripts/build.sh default >/dev/null
screen=$PWD/tests/gui/screen-1280x720.json
# Each window test program with the test that takes its screenshots.
shots=(gui_tests:screenshotsOfEveryTab wizard_tests:screenshotsOfEveryWizardPage
       add_items_tests:screenshotOfTheDialog settings_tests:everyPageFitsTheScreenAndShowsWell
       registry_tests:screenshotsOfTheDialog net_tests:screenshotsOfTheDialogs)
for scale in 1 2; do
  for shot in "${shots[@]}"; do
    VAULTINE_SCREENSHOTS="$out" QT_QPA_PLATFORM="offscreen:configfile=$screen" QT_SCALE_FACTOR=$scale \
      "build/default/tests/gui/vaultine_${shot%%:*}" "${shot#*:}" >/dev/null
  done
done
ls "$out"/*.png
