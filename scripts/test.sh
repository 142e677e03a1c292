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
# both full runs there take longer than CI's time allows. The last line says
# passed or failed with the counts of each build; a skipped test is listed
# with the reason it gave.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
jobs=$(nproc 2>/dev/null || echo 2)
builds=${ZELT_TEST_BUILDS:-test opt}
if [ "$jobs" -le 2 ] && [ -z "${ZELT_OPT_TARGETS+set}" ]; then
  ZELT_OPT_TARGETS="zelt_host_tests platform_tests"
fi
# Each build's counts, and the reason of each test that was skipped, for the
# verdict at the end.
summary=()
verdict=passed
log=$(mktemp)
trap 'rm -f "$log"' EXIT
for preset in $builds; do
  echo "== $preset build"
  if ! cmake --preset "$preset" >/dev/null; then
    summary+=("$preset build: not configured")
    verdict=failed
    continue
  fi
  targets=()
  if [ "$preset" = opt ] && [ -n "${ZELT_OPT_TARGETS:-}" ]; then
    echo "(optimized build of: $ZELT_OPT_TARGETS)"
    # shellcheck disable=SC2206
    targets=(--target $ZELT_OPT_TARGETS)
  fi
  if ! cmake --build --preset "$preset" -j "$jobs" "${targets[@]}"; then
    summary+=("$preset build: did not build")
    verdict=failed
    continue
  fi
  echo "== $preset suite"
  args=()
  if [ "$preset" = opt ]; then
    exclude=${ZELT_OPT_EXCLUDE:-}
    # A narrowed build leaves programs out: a test program then stands in
    # ctest as one "<program>_NOT_BUILT" test, and the benchmarks' short
    # passes (label bench) have no program to run.
    if [ -n "${ZELT_OPT_TARGETS:-}" ]; then
      exclude="${exclude:+$exclude|}_NOT_BUILT\$"
      args+=(-LE bench)
    fi
    [ -n "${ZELT_OPT_TESTS:-}" ] && args+=(-R "$ZELT_OPT_TESTS")
    [ -n "$exclude" ] && args+=(-E "$exclude")
  fi
  suite=0
  ctest --preset "$preset" -j "$jobs" "${args[@]}" 2>&1 | tee "$log" || suite=$?
  # "100% tests passed, 0 tests failed out of 2834"
  counts=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -n 1 || true)
  failed=$(sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\1/' <<<"$counts")
  total=$(sed -E 's/.* failed out of ([0-9]+).*/\1/' <<<"$counts")
  skipped=$(grep -cE '^[[:space:]]+[0-9]+ - .* \(Skipped\)$' "$log" || true)
  if [ -z "$counts" ]; then
    summary+=("$preset build: the suite did not run to its end")
    verdict=failed
    continue
  fi
  if [ "$failed" != 0 ] || [ "$suite" != 0 ]; then verdict=failed; fi
  summary+=("$preset build: $((total - failed - skipped)) passed, $failed failed, $skipped skipped of $total")
  # Why each skipped test did not run: the reason it gave to GTEST_SKIP.
  while read -r name; do
    [ -n "$name" ] || continue
    reason=$(ctest --preset "$preset" -R "^${name}\$" -V 2>/dev/null | grep -A1 -E ': Skipped$' | tail -n 1 |
      sed -E 's/^[0-9]+: //')
    echo "skipped in the $preset build: $name: ${reason:-no reason given}"
  done < <(sed -nE 's/^[[:space:]]+[0-9]+ - (.*) \(Skipped\)$/\1/p' "$log")
done
# One line that says how it went.
(IFS=';'; echo "test.sh: $verdict: ${summary[*]}" | sed 's/;/; /g')
[ "$verdict" = passed ]
