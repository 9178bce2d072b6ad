#!/usr/bin/env bash
# Runs the threaded, network and end-to-end suites round after round on two
# cores while those cores are loaded, to find tests that hold only on a quiet
# machine. Not part of .ci/run: run it before closing any change that adds
# threads or timing. Works on existing build folders (brought up to date first).
#
#   scripts/stress.sh [options] [suite...]
#
# Suites (default: all of them; one that finds no tests in a folder is skipped):
#   mt       the threaded tests (ctest label mt)
#   network  the network test programs that are not threaded ones; in a folder
#            of threaded tests only (the thread sanitizer's), the threaded ones
#   e2e      the full-game runs (ctest label e2e)
# Options:
#   -r N      rounds (default 5)
#   -j N      tests run at once by ctest (default 8)
#   -c LIST   cores, as taskset takes them (default 0,1)
#   -l N      load: N stress-ng CPU workers on the same cores (default 4; 0: none)
#   -b DIR    a build folder to test; repeatable (default: build, and build-tsan
#             when it exists)
#   -n        no build step: test the folders as they are
# Logs of every run go to a fresh folder under ${TMPDIR:-/tmp}; the end prints a
# table of rounds and the tests that failed. Exits non-zero when any failed.
set -euo pipefail
cd "$(dirname "$0")/.."

rounds=5
jobs=8
cores=0,1
load=4
build=1
dirs=()
while getopts "r:j:c:l:b:nh" opt; do
  case $opt in
    r) rounds=$OPTARG ;;
    j) jobs=$OPTARG ;;
    c) cores=$OPTARG ;;
    l) load=$OPTARG ;;
    b) dirs+=("$OPTARG") ;;
    n) build=0 ;;
    *)
      sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'
      exit 2
      ;;
  esac
done
shift $((OPTIND - 1))
suites=("$@")
if [ ${#suites[@]} -eq 0 ]; then suites=(mt network e2e); fi
if [ ${#dirs[@]} -eq 0 ]; then
  dirs=(build)
  if [ -f build-tsan/CMakeCache.txt ]; then dirs+=(build-tsan); fi
fi

# The ctest selection of each suite in a folder.
suite_args() {
  case $1 in
    mt) echo "-L ^mt\$" ;;
    network)
      if grep -q '^ZARVO_THREAD_TESTS_ONLY:BOOL=ON$' "$2/CMakeCache.txt" 2>/dev/null; then
        echo "-R ^mt_(network|platform_net)"
      else
        echo "-R ^test_(network|platform_net)"
      fi
      ;;
    e2e) echo "-L ^e2e\$" ;;
    *)
      echo "stress: unknown suite '$1' (mt, network, e2e)" >&2
      return 1
      ;;
  esac
}
for s in "${suites[@]}"; do suite_args "$s" . >/dev/null; done
for d in "${dirs[@]}"; do
  if [ ! -f "$d/CMakeCache.txt" ]; then
    echo "stress: $d is not a configured build folder (see scripts/test.sh)" >&2
    exit 2
  fi
done

if [ "$build" = 1 ]; then
  for d in "${dirs[@]}"; do
    echo "== bringing $d up to date"
    cmake --build "$d" -j 4
  done
fi

# ---- load ----
load_pids=()
stop_load() {
  local p
  for p in "${load_pids[@]}"; do kill "$p" 2>/dev/null || true; done
  for p in "${load_pids[@]}"; do wait "$p" 2>/dev/null || true; done
  load_pids=()
}
trap stop_load EXIT

if [ "$load" -gt 0 ]; then
  if ! command -v stress-ng >/dev/null; then
    echo "stress: installing stress-ng"
    SUDO=""
    if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
    if ! DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends stress-ng >/dev/null 2>&1; then
      $SUDO apt-get update -qq || true
      DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends stress-ng >/dev/null 2>&1 || true
    fi
  fi
  if command -v stress-ng >/dev/null; then
    taskset -c "$cores" stress-ng --cpu "$load" --timeout 0 --quiet &
    load_pids+=($!)
    echo "== load: stress-ng --cpu $load on cores $cores"
  else
    # Without stress-ng: plain busy shells on the same cores.
    for _ in $(seq "$load"); do
      taskset -c "$cores" bash -c 'while :; do :; done' &
      load_pids+=($!)
    done
    echo "== load: $load busy shells on cores $cores (stress-ng is not available)"
  fi
fi

# ---- rounds ----
logs=$(mktemp -d "${TMPDIR:-/tmp}/zarvo-stress.XXXXXX")
echo "== $rounds rounds of ${suites[*]} in ${dirs[*]}: ctest -j $jobs on cores $cores; logs in $logs"
export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1}
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

table=()
failed_names=()
any_failed=0
start_all=$SECONDS
for ((r = 1; r <= rounds; r++)); do
  for d in "${dirs[@]}"; do
    for s in "${suites[@]}"; do
      log="$logs/round$r-$(basename "$d")-$s.log"
      t0=$SECONDS
      rc=0
      # shellcheck disable=SC2046  # the selection is several words on purpose
      taskset -c "$cores" ctest --test-dir "$d" -j "$jobs" --timeout 900 --no-tests=ignore \
        --output-on-failure $(suite_args "$s" "$d") >"$log" 2>&1 || rc=$?
      took=$((SECONDS - t0))
      total=$(sed -n 's/.*tests failed out of \([0-9]*\).*/\1/p' "$log" | tail -1)
      bad=$(sed -n 's/.* \([0-9]*\) tests failed out of.*/\1/p' "$log" | tail -1)
      if [ -z "$total" ]; then
        if [ "$rc" = 0 ]; then
          table+=("$(printf '%5s  %-12s %-8s %6s %6s %6ss' "$r" "$(basename "$d")" "$s" 0 - "$took")")
          continue
        fi
        total="?"
        bad="?"
      fi
      if [ "$rc" != 0 ]; then
        any_failed=1
        while IFS= read -r name; do failed_names+=("$(basename "$d"): $name"); done < <(
          sed -n '/The following tests FAILED:/,$p' "$log" | sed -n 's/^[[:space:]]*[0-9]* - \(.*\)$/\1/p')
      fi
      table+=("$(printf '%5s  %-12s %-8s %6s %6s %6ss' "$r" "$(basename "$d")" "$s" "$total" "$bad" "$took")")
      echo "-- round $r, $d, $s: $total tests, $bad failed, ${took}s"
    done
  done
done
stop_load

echo "== stress results (load ${load} on cores $cores, ctest -j $jobs, $((SECONDS - start_all))s)"
printf '%5s  %-12s %-8s %6s %6s %7s\n' round folder suite tests failed time
for line in "${table[@]}"; do echo "$line"; done
if [ "$any_failed" = 1 ]; then
  echo "== failed (logs in $logs)"
  printf '%s\n' "${failed_names[@]}" | sort | uniq -c | sort -rn
  exit 1
fi
echo "== no failures"
