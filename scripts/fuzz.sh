#!/usr/bin/env bash
# Builds every libFuzzer target with clang (ASan + UBSan) in build-fuzz and
# replays each one's corpus, fuzz/corpus/<name>/: the seeds and the reproducers
# of past findings, which are kept there under names that say what they catch.
# Exits non-zero when a target does not build or an input fails.
#
#   scripts/fuzz.sh [-t SECONDS] [-j N] [name...]
#
#   -t SECONDS  after the replay, fuzz each target for this long (default 0: no
#               fuzzing); new findings land in build-fuzz/findings/<name>/
#   -j N        build jobs (default: the number of processors)
#   name...     only these targets (fuzz/<name>.cpp; default: all of them)
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=0
jobs=$(nproc)
while getopts "t:j:h" opt; do
  case $opt in
    t) seconds=$OPTARG ;;
    j) jobs=$OPTARG ;;
    *)
      sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'
      exit 2
      ;;
  esac
done
shift $((OPTIND - 1))

names=("$@")
if [ ${#names[@]} -eq 0 ]; then
  for src in fuzz/*.cpp; do
    name=$(basename "$src" .cpp)
    if [ "$name" != replay_main ]; then names+=("$name"); fi
  done
fi

dir=build-fuzz
# Lean: line tables are enough for the sanitizers' reports. A replay alone is
# built at -O0, which compiles in little more than half the time of -O1 and
# hides nothing from the sanitizers, and without UBSan in the software kernels,
# whose replays under UBSan the sanitizer build of scripts/test.sh runs; fuzzing
# wants the speed of -O1 and every check (switching between the two rebuilds the
# folder).
opt=-O0
kernel_ubsan=OFF
if [ "$seconds" -gt 0 ]; then opt=-O1 kernel_ubsan=ON; fi
CC=clang CXX=clang++ cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_C_FLAGS_DEBUG="$opt -gline-tables-only" -DCMAKE_CXX_FLAGS_DEBUG="$opt -gline-tables-only" \
  -DZARVO_FUZZ=ON -DZARVO_FUZZ_KERNEL_UBSAN=$kernel_ubsan -DZARVO_BENCH=OFF -DZARVO_UNITY=ON -DZARVO_WERROR=ON >/dev/null
targets=()
for name in "${names[@]}"; do targets+=("fuzz_$name"); done
cmake --build "$dir" -j "$jobs" --target "${targets[@]}"

export ZARVO_VIDEO=headless ZARVO_AUDIO=null ZARVO_CLOCK=virtual ZARVO_D3D=none
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
failed=()
for name in "${names[@]}"; do
  exe="$dir/fuzz/fuzz_$name"
  corpus="fuzz/corpus/$name"
  inputs=()
  if [ -d "$corpus" ]; then
    while IFS= read -r f; do inputs+=("$f"); done < <(find "$corpus" -type f | sort)
  fi
  if [ ${#inputs[@]} -eq 0 ]; then
    echo "fuzz: $name has no corpus in $corpus" >&2
    failed+=("$name")
    continue
  fi
  log="$dir/replay-$name.log"
  if "$exe" -rss_limit_mb=4096 "${inputs[@]}" >"$log" 2>&1; then
    echo "fuzz: $name: ${#inputs[@]} inputs replayed"
  else
    echo "fuzz: $name: replay FAILED (log $log)" >&2
    tail -n 40 "$log" >&2
    failed+=("$name")
    continue
  fi
  if [ "$seconds" -gt 0 ]; then
    work="$dir/corpus-work/$name"
    findings="$dir/findings/$name"
    mkdir -p "$work" "$findings"
    log="$dir/fuzz-$name.log"
    if "$exe" -max_total_time="$seconds" -rss_limit_mb=4096 -timeout=60 -artifact_prefix="$findings/" \
      "$work" "$corpus" >"$log" 2>&1; then
      echo "fuzz: $name: $(grep -o 'Done [0-9]* runs' "$log" | tail -1) in ${seconds}s"
    else
      echo "fuzz: $name: fuzzing found a fault (log $log, input in $findings)" >&2
      tail -n 40 "$log" >&2
      failed+=("$name")
    fi
  fi
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz: failed: ${failed[*]}" >&2
  exit 1
fi
echo "fuzz: ${#names[@]} targets pass"
