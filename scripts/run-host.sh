#!/usr/bin/env bash
# Builds the release host program and runs its main job on the sample
# printer of a default host root (build/host-root) unless ZELT_HOST_ROOT is set.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
jobs=$(nproc 2>/dev/null || echo 2)
mkdir -p build
log=build/run-host-build.log
if ! { cmake --preset release && cmake --build --preset release -j "$jobs" --target zelt-host; } >"$log" 2>&1; then
  cat "$log" >&2
  exit 1
fi
exec ./build/release/tools/zelt-host/zelt-host "$@"
