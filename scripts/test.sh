#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the engine and window tests of the
# normal build, the window tests again on a real X server with a window manager, then the
# engine tests again under the address and undefined-behaviour sanitizers,
# then a short libFuzzer pass over the parsers of outside input.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
export QT_QPA_PLATFORM=offscreen
./scripts/build.sh default
ctest --preset default -j 2
./scripts/xvfb-tests.sh
if [ "${VAULTINE_SKIP_SANITIZE:-0}" != 1 ]; then
  ./scripts/build.sh sanitize
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --preset sanitize -j 2
fi
if [ "${VAULTINE_SKIP_FUZZ:-0}" != 1 ]; then
  # Clang's own build folder; only the fuzz targets are built. Each target runs for a while on
  # its seed folder (read only) plus a working corpus kept between runs. A crash, leak, hang or
  # sanitizer report fails the script; the input that caused it is left in build/fuzz/artifacts.
  cmake -S . -B build/fuzz -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVAULTINE_BUILD_GUI=OFF -DVAULTINE_BUILD_BENCH=OFF \
    -DVAULTINE_BUILD_TESTS=OFF -DVAULTINE_BUILD_SFX=OFF >/dev/null
  cmake --build build/fuzz --target vaultine_fuzz -j "${VAULTINE_JOBS:-2}"
  mkdir -p build/fuzz/artifacts
  for target in list_line:lists filter_file:filters container_header_fuzz:containers \
    registry_file:registry update_index:update sealed_stream:sealed; do
    name=${target%%:*}
    seeds=tests/data/${target#*:}
    mkdir -p "build/fuzz/corpus/$name"
    log=build/fuzz/$name.log
    if ! UBSAN_OPTIONS=print_stacktrace=1 "build/fuzz/fuzz/fuzz_$name" \
      -max_total_time="${VAULTINE_FUZZ_SECONDS:-30}" -timeout=10 -print_final_stats=1 \
      -artifact_prefix=build/fuzz/artifacts/ "build/fuzz/corpus/$name" "$seeds" >"$log" 2>&1; then
      tail -n 60 "$log"
      echo "fuzz_$name failed; the full output is in $log" >&2
      exit 1
    fi
    echo "fuzz_$name: $(grep -E '^stat::number_of_executed_units' "$log" | awk '{print $2}') runs," \
      "corpus $(find "build/fuzz/corpus/$name" -type f | wc -l) files, no findings"
  done
fi
