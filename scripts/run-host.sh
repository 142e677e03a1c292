#!/usr/bin/env bash
# Builds the release host program and runs its main job on the sample
# printer of a default host root (build/host-root) unless ZELT_HOST_ROOT is set.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc 2>/dev/null || echo 2)
cmake --preset release >/dev/null
cmake --build --preset release -j "$jobs" --target zelt-host
exec ./build/release/tools/zelt-host/zelt-host "$@"
