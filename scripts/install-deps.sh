#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the host program need,
# only those that are missing. Called by .ci/run, scripts/test.sh and
# scripts/run-host.sh; add a package here as a "check|package" line.
set -euo pipefail

checks=(
  "cmd:cmake|cmake"
  "cmd:g++|g++"
  "cmd:make|make"
  "file:/usr/include/gtest/gtest.h|libgtest-dev"
  "file:/usr/include/gmock/gmock.h|libgmock-dev"
  "file:/usr/include/benchmark/benchmark.h|libbenchmark-dev"
  "cmd:clang++|clang"
  "file:/usr/lib/llvm-14/lib/clang/14.0.6/lib/linux/libclang_rt.fuzzer-x86_64.a|libclang-rt-14-dev"
  "file:/usr/include/png.h|libpng-dev"
  "file:/usr/include/freetype2/ft2build.h|libfreetype-dev"
  "file:/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf|fonts-dejavu-core"
  "file:/usr/include/openssl/evp.h|libssl-dev"
  "cmd:gs|ghostscript"
  "file:/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf|fonts-droid-fallback"
)

need=()
for row in "${checks[@]}"; do
  check=${row%%|*}
  pkg=${row#*|}
  case "$check" in
    cmd:*) command -v "${check#cmd:}" >/dev/null 2>&1 || need+=("$pkg") ;;
    file:*) [ -e "${check#file:}" ] || need+=("$pkg") ;;
  esac
done

if [ ${#need[@]} -gt 0 ]; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "missing packages: ${need[*]} (run as root or install them)" >&2
    exit 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q
  apt-get install -y -q "${need[@]}"
fi
