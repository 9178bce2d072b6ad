#!/usr/bin/env bash
# Runs the game program headless in a copy of a data folder until frame FRAME is
# presented (its capture appears), then ends it. Says nothing unless the run
# fails; what the program itself writes reaches the caller unchanged.
# Usage: program_run.sh PROGRAM DATA_FOLDER FRAME
set -u
program=$1 data=$2 frame=$3
run=$(mktemp -d "${TMPDIR:-/tmp}/zarvo-program-run.XXXXXX") || exit 1
pid=
finish() {
  if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then kill -KILL "$pid"; wait "$pid" 2>/dev/null; fi
  rm -rf "$run"
}
trap finish EXIT
cp -R "$data"/. "$run"/ || exit 1
mkdir -p "$run/system" "$run/frames"
capture=$(printf '%s/frames/capture-%06d.png' "$run" "$frame")
cd "$run" || exit 1
ZARVO_CAPTURE=$frame ZARVO_CAPTURE_DIR="$run/frames" "$program" &
pid=$!
deadline=$((SECONDS + 240))
while [ ! -s "$capture" ]; do
  if ! kill -0 "$pid" 2>/dev/null; then
    wait "$pid"
    echo "program_run: the program ended (status $?) before frame $frame"
    exit 1
  fi
  if [ "$SECONDS" -ge "$deadline" ]; then
    echo "program_run: no frame $frame within 240 s"
    exit 1
  fi
  sleep 0.1
done
# SIGKILL: with SDL's audio open, SDL turns SIGTERM into a quit event that a
# headless run never reads. The shell may report the killed job as soon as it
# reaps it, before the wait: its own standard error goes quiet first (the
# program keeps the one it started with).
exec 2>/dev/null
kill -KILL "$pid"
wait "$pid"
pid=
exit 0
