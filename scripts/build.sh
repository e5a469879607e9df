#!/usr/bin/env bash
# Configures and builds one preset (default: "default"). Two jobs: this class of machine has two cores.
set -euo pipefail
cd "$(dirname "$0")/.."
preset=${1:-default}
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" -j "${VAULTINE_JOBS:-2}"
