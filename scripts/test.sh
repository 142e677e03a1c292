#!/usr/bin/env bash
# Builds everything and runs every test twice over: in the sanitizer test
# build (Debug with AddressSanitizer and UndefinedBehaviorSanitizer) and in
# the optimized build (the release optimisation, no sanitizers), because a
# result must not depend on the build. ZELT_TEST_BUILDS picks the builds
# ("test opt" by default); ZELT_OPT_TARGETS (build targets) and
# ZELT_OPT_TESTS (a ctest -R pattern) narrow the optimized run, and
# ZELT_OPT_EXCLUDE (a ctest -E pattern) leaves tests out of it. On a machine
# of two cores or fewer (CI's), the optimized run builds and runs the
# programs that load the built DLLs and modules (the host program's tests
# and the platform's module tests) unless ZELT_OPT_TARGETS says otherwise:
# both full runs there take longer than CI's time allows.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
jobs=$(nproc 2>/dev/null || echo 2)
builds=${ZELT_TEST_BUILDS:-test opt}
if [ "$jobs" -le 2 ] && [ -z "${ZELT_OPT_TARGETS+set}" ]; then
  ZELT_OPT_TARGETS="zelt_host_tests platform_tests"
fi
for preset in $builds; do
  echo "== $preset build"
  cmake --preset "$preset" >/dev/null
  if [ "$preset" = opt ] && [ -n "${ZELT_OPT_TARGETS:-}" ]; then
    echo "(optimized build of: $ZELT_OPT_TARGETS)"
    # shellcheck disable=SC2086
    cmake --build --preset "$preset" -j "$jobs" --target $ZELT_OPT_TARGETS
  else
    cmake --build --preset "$preset" -j "$jobs"
  fi
  echo "== $preset suite"
  if [ "$preset" = opt ]; then
    exclude=${ZELT_OPT_EXCLUDE:-}
    args=()
    # A narrowed build leaves programs out: a test program then stands in
    # ctest as one "<program>_NOT_BUILT" test, and the benchmarks' short
    # passes (label bench) have no program to run.
    if [ -n "${ZELT_OPT_TARGETS:-}" ]; then
      exclude="${exclude:+$exclude|}_NOT_BUILT\$"
      args+=(-LE bench)
    fi
    [ -n "${ZELT_OPT_TESTS:-}" ] && args+=(-R "$ZELT_OPT_TESTS")
    [ -n "$exclude" ] && args+=(-E "$exclude")
    ctest --preset "$preset" -j "$jobs" "${args[@]}"
  else
    ctest --preset "$preset" -j "$jobs"
  fi
done
