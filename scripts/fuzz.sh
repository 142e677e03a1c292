#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ (the fuzz preset: clang with
# AddressSanitizer and UndefinedBehaviorSanitizer), writes their seeds and
# runs each target for SECONDS (default 20) over its seeds, its regression
# inputs (fuzz/regressions/<target>) and the corpus kept in
# build/fuzz/corpus/<target>. Any sanitizer report, crash, leak or time-out
# fails the run; the input that caused it is left in build/fuzz/artifacts/.
# FUZZ_SEED fixes the fuzzers' random seed (CI passes one so that its short
# run repeats the same mutations); unset or 0, every run draws its own.
# A run of every target (no TARGET named) first prints the sample document
# with this build's host program on a fresh host root, its pages drawn into
# build/fuzz/print/; a report or a failed print fails the run.
#   scripts/fuzz.sh [SECONDS] [TARGET...]
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
seconds=${1:-20}
seed=${FUZZ_SEED:-0}
shift || true
all=(model_text model_cache condition_program devmode devmode_ui setting_file ini printer_data host_stores bidi pjl_text
     bitmap_file ui_lists ui_devmode ui_setup ui_package gr_device gr_images gr_escape dib job_decode api_status)
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=("${all[@]}")
jobs=$(nproc 2>/dev/null || echo 2)
[ "$jobs" -le 3 ] || jobs=3

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$jobs" --target zelt_fuzz zelt-host
build=build/fuzz
failed=()
if [ $# -eq 0 ]; then
  root=$(mktemp -d "$PWD/$build/print-root-XXXXXX")
  rm -rf "$build/print"
  echo "== zelt-host print --pages 4 on a fresh host root"
  if ! ZELT_HOST_ROOT="$root" \
       ASAN_OPTIONS=halt_on_error=1:abort_on_error=1:detect_leaks=1:intercept_tls_get_addr=0 \
       UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
       "$build/tools/zelt-host/zelt-host" print --pages 4 --png "$build/print" >"$build/print.log" 2>&1 ||
     [ ! -s "$build/print/page-4.png" ]; then
    failed+=(print)
    tail -n 60 "$build/print.log"
  fi
  rm -rf "$root"
fi
rm -rf "$build/seeds"
"$build/fuzz/zelt-fuzz-seeds" "$build/seeds"
mkdir -p "$build/artifacts"

export ZELT_BUILD_DIR="$PWD/$build"
# The fuzzing runs record no allocation or free stacks (malloc_context_size=0):
# ASan unwound and stored a stack at every allocation and every free, which
# took a quarter to a third of a DLL target's time. A report keeps its own
# stack, and every input that made a report is run once more through its
# target with full stacks (report_asan), whose log is the one shown.
speed_asan=detect_leaks=1:abort_on_error=0:malloc_context_size=0
report_asan=detect_leaks=1:abort_on_error=0
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
for t in "${targets[@]}"; do
  corpus="$build/corpus/$t"
  mkdir -p "$corpus" "$build/seeds/$t"
  dirs=("$corpus" "$build/seeds/$t")
  [ -d "fuzz/regressions/$t" ] && dirs+=("fuzz/regressions/$t")
  # The DLL targets reach tens of thousands of features an input, and the
  # entropic schedule's count of each one per input took a third of their
  # time: they run under the plain schedule.
  schedule=()
  case $t in ui_devmode | ui_setup | ui_package | ui_lists | gr_* | api_status) schedule=(-entropic=0) ;; esac
  # These targets hand the driver a new model, package or printer data every
  # input, and the process keeps what it made of them (a model's image stays
  # listed in the DLL, the host keeps the parse of the files and printer data
  # read and written last): most inputs end with more blocks than they began
  # with, and the fuzzer would run each such input twice and scan the whole
  # heap after it. A leak of theirs is reported by the leak check at the
  # run's end, which fails the run as any other report.
  leaks=()
  case $t in ui_setup | ui_package | ui_lists) leaks=(-detect_leaks=0) ;; esac
  echo "== fuzz_$t for ${seconds}s"
  # The target's host roots, in memory where the machine has it; removed
  # after the run, also when a report ended it before the target could.
  roots=$(mktemp -d /dev/shm/zelt-fuzz-XXXXXX 2>/dev/null || mktemp -d)
  stamp="$build/artifacts/.before-$t"
  rm -f "$build/fuzz_$t.report.log"
  touch "$stamp"
  if ! TMPDIR="$roots" ASAN_OPTIONS="$speed_asan" "$build/fuzz/fuzz_$t" -max_total_time="$seconds" -seed="$seed" -timeout=30 \
       -rss_limit_mb=2560 -print_final_stats=1 "${schedule[@]}" "${leaks[@]}" -artifact_prefix="$build/artifacts/$t-" \
       "${dirs[@]}" >"$build/fuzz_$t.log" 2>&1; then
    failed+=("$t")
    tail -n 60 "$build/fuzz_$t.log"
    # The inputs this run left, each once more with the allocation and free
    # stacks of its report.
    for input in $(find "$build/artifacts" -maxdepth 1 -type f -name "$t-*" -newer "$stamp"); do
      echo "== $input through fuzz_$t with full stacks ($build/fuzz_$t.report.log)"
      TMPDIR="$roots" ASAN_OPTIONS="$report_asan" "$build/fuzz/fuzz_$t" -timeout=30 -rss_limit_mb=2560 "${leaks[@]}" \
        "$input" >>"$build/fuzz_$t.report.log" 2>&1 || true
    done
    [ -s "$build/fuzz_$t.report.log" ] && tail -n 80 "$build/fuzz_$t.report.log"
  fi
  rm -f "$stamp"
  rm -rf "$roots"
  grep -E "^stat::number_of_executed_units|^#[0-9]+.*(DONE|cov:)" "$build/fuzz_$t.log" | tail -n 2 || true
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz runs with reports: ${failed[*]} (inputs in $build/artifacts/)" >&2
  exit 1
fi
echo "fuzz targets ran clean: ${targets[*]}"
