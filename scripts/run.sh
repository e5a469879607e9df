#!/usr/bin/env bash
# Installs what is missing, builds, and starts the program with the given arguments.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
./scripts/build.sh default >&2
if [ -x build/default/src/gui/vaultine ]; then
  exec build/default/src/gui/vaultine "$@"
fi
exec build/default/vaultine-cli "${@:---help}"
