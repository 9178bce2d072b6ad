#!/usr/bin/env bash
# Builds everything and runs every test: a normal build, then the same tests under
# AddressSanitizer + UndefinedBehaviorSanitizer, then the threaded tests under
# ThreadSanitizer, then the fuzz targets' corpus replays built with clang. Exits
# non-zero on any failure. Prints the wall and processor time of each step
# (build, tests) and stage as it ends, the number of gtest cases each test step
# ran (from the programs' XML reports), and all of them at the end.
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
stage_cpu=0
step_cpu=0
run_start=0
cases=()       # gtest cases run by each stage's tests

now_us() {
  local t=$EPOCHREALTIME
  echo "${t/[.,]/}"
}
fmt_us() {
  local us=$1
  printf '%dm%02d.%ds' $((us / 60000000)) $((us / 1000000 % 60)) $((us / 100000 % 10))
}
times_file=$(mktemp)
cpu_now() {  # CPU_US: processor time (user + system) of the children this shell has waited for
  times >"$times_file"  # the last line: "<user>m<s>s <sys>m<s>s" of the children
  CPU_US=$(tail -1 "$times_file" | tr ',' '.' | awk '{
    us = 0
    for (i = 1; i <= 2; i++) { split($i, p, "m"); sub("s", "", p[2]); us += (p[1] * 60 + p[2]) * 1000000 }
    printf "%.0f", us }')
}
record() {  # record <label> <wall microseconds> <cpu microseconds> [note]
  local line
  line=$(printf '%-44s %10s %10s cpu %s' "$1" "$(fmt_us "$2")" "$(fmt_us "$3")" "${4:-}")
  times+=("$line")
  echo "-- time: $line"
}
count_cases() {  # count_cases <build dir>: the gtest cases that the step's XML reports list as run
  local run skipped
  run=$(cat "$1"/gtest-xml/*.xml 2>/dev/null | grep -c '<testcase [^>]*status="run"' || true)
  skipped=$(cat "$1"/gtest-xml/*.xml 2>/dev/null | grep -c '<testcase [^>]*status="run" result="skipped"' || true)
  local line
  line=$(printf '%-44s %6d gtest cases run (%d of them skipped)' "$stage_name" "$run" "$skipped")
  cases+=("$line")
  echo "-- cases: $line"
}
run_tests() {  # run_tests <build dir> <ctest options...>: fresh XML reports, then ctest
  local dir=$1
  shift
  rm -rf "$dir/gtest-xml"
  local rc=0
  ctest --test-dir "$dir" "$@" || rc=$?
  count_cases "$dir"
  return $rc
}
stage() {  # stage <name>: ends the stage before, starts this one
  cpu_now
  if [ -n "$stage_name" ]; then record "$stage_name" $(($(now_us) - stage_start)) $((CPU_US - stage_cpu)); fi
  stage_name=$1
  stage_start=$(now_us)
  stage_cpu=$CPU_US
  if [ -n "$stage_name" ]; then echo "== $stage_name"; fi
}
step() {  # step <label> <command...>: runs the command, timing it
  step_name="$stage_name: $1"
  shift
  step_start=$(now_us)
  cpu_now
  step_cpu=$CPU_US
  "$@"
  cpu_now
  record "$step_name" $(($(now_us) - step_start)) $((CPU_US - step_cpu))
  step_name=""
}
summary() {
  local rc=$?
  cpu_now
  if [ -n "$step_name" ]; then record "$step_name" $(($(now_us) - step_start)) $((CPU_US - step_cpu)) "(failed)"; fi
  if [ -n "$stage_name" ] && [ -n "$step_name" ]; then
    record "$stage_name" $(($(now_us) - stage_start)) $((CPU_US - stage_cpu)) "(failed)"
  fi
  echo "== wall and processor times"
  local line
  for line in "${times[@]}"; do echo "$line"; done
  printf '%-44s %10s %10s cpu\n' "all" "$(fmt_us $(($(now_us) - run_start)))" "$(fmt_us "$CPU_US")"
  echo "== gtest cases run"
  for line in "${cases[@]}"; do echo "$line"; done
  rm -f "$times_file"
  exit $rc
}
run_start=$(now_us)
trap summary EXIT

configure_build() {  # configure_build <dir> <cmake options...>: a warning is an error
  local dir=$1
  shift
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZARVO_WERROR=ON "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
}

stage "normal (RelWithDebInfo)"
step build configure_build build -DZARVO_BENCH=ON -DZARVO_UNITY=ON -DZARVO_DEBUG_INFO=-g1
step tests run_tests build -j "$jobs" --timeout 600

stage "address + undefined sanitizers"
step build configure_build build-asan -DZARVO_SANITIZE=address -DZARVO_DATA_FROM="$PWD/build" -DZARVO_UNITY=ON
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
step tests run_tests build-asan -j "$jobs" --timeout 900

stage "thread sanitizer, threaded tests"
step build configure_build build-tsan -DZARVO_SANITIZE=thread -DZARVO_THREAD_TESTS_ONLY=ON -DZARVO_UNITY=ON
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1
step tests run_tests build-tsan -j "$jobs" -L mt --timeout 900 --no-tests=ignore

stage "fuzz targets (clang), corpus replay"
step build+replay scripts/fuzz.sh -j "$jobs"
stage ""
