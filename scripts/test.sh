#!/usr/bin/env bash
# Builds everything and runs every test: a normal build, then the same tests under
# AddressSanitizer + UndefinedBehaviorSanitizer, then the threaded tests under
# ThreadSanitizer. Exits non-zero on any failure. Prints the wall time of each
# step (build, tests) and stage as it ends, and all of them at the end.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh

jobs=$(nproc)
export CTEST_OUTPUT_ON_FAILURE=1
# The GL suites: Mesa's llvmpipe at one vector width, so that pictures match on
# machines with and without AVX2; a missing GL context fails them.
export GALLIUM_DRIVER=llvmpipe LP_NATIVE_VECTOR_WIDTH=128 ZARVO_REQUIRE_GL=1

# ---- wall times ----
times=()       # lines of the final table
step_name=""   # the step under way, if any
step_start=0
stage_name=""
stage_start=0
run_start=0

now_us() {
  local t=$EPOCHREALTIME
  echo "${t/[.,]/}"
}
fmt_us() {
  local us=$1
  printf '%dm%02d.%ds' $((us / 60000000)) $((us / 1000000 % 60)) $((us / 100000 % 10))
}
record() {  # record <label> <microseconds> [note]
  local line
  line=$(printf '%-44s %10s %s' "$1" "$(fmt_us "$2")" "${3:-}")
  times+=("$line")
  echo "-- time: $line"
}
stage() {  # stage <name>: ends the stage before, starts this one
  if [ -n "$stage_name" ]; then record "$stage_name" $(($(now_us) - stage_start)); fi
  stage_name=$1
  stage_start=$(now_us)
  if [ -n "$stage_name" ]; then echo "== $stage_name"; fi
}
step() {  # step <label> <command...>: runs the command, timing it
  step_name="$stage_name: $1"
  shift
  step_start=$(now_us)
  "$@"
  record "$step_name" $(($(now_us) - step_start))
  step_name=""
}
summary() {
  local rc=$?
  if [ -n "$step_name" ]; then record "$step_name" $(($(now_us) - step_start)) "(failed)"; fi
  if [ -n "$stage_name" ] && [ -n "$step_name" ]; then
    record "$stage_name" $(($(now_us) - stage_start)) "(failed)"
  fi
  echo "== wall times"
  local line
  for line in "${times[@]}"; do echo "$line"; done
  printf '%-44s %10s\n' "all" "$(fmt_us $(($(now_us) - run_start)))"
  exit $rc
}
run_start=$(now_us)
trap summary EXIT

configure_build() {  # configure_build <dir> <cmake options...>
  local dir=$1
  shift
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
}

stage "normal (RelWithDebInfo)"
step build configure_build build -DZARVO_BENCH=ON
step tests ctest --test-dir build -j "$jobs" --timeout 600

stage "address + undefined sanitizers"
step build configure_build build-asan -DZARVO_SANITIZE=address
step tests env ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan -j "$jobs" --timeout 900

stage "thread sanitizer, threaded tests"
step build configure_build build-tsan -DZARVO_SANITIZE=thread -DZARVO_THREAD_TESTS_ONLY=ON
step tests env TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
  ctest --test-dir build-tsan -j "$jobs" -L mt --timeout 900 --no-tests=ignore

stage "fuzz targets (clang), corpus replay"
step build+replay scripts/fuzz.sh -j "$jobs"
stage ""
