#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the engine and window tests of the
# normal build, then the engine tests again under the address and undefined-behaviour sanitizers.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
export QT_QPA_PLATFORM=offscreen
./scripts/build.sh default
ctest --preset default -j 2
if [ "${VAULTINE_SKIP_SANITIZE:-0}" != 1 ]; then
  ./scripts/build.sh sanitize
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --preset sanitize -j 2
fi
