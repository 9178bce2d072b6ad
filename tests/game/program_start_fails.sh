#!/usr/bin/env bash
# Runs the game program headless, on the default sound output, in a small folder
# for each start that cannot go on: each run ends by itself with status 0 and
# exactly one line on standard error, which names what to mend. Says nothing
# unless a case fails.
# Usage: program_start_fails.sh PROGRAM [GRP_ARCHIVE]
# (GRP_ARCHIVE: a whole grp.hsd, whose first 16 bytes make the damaged one; the
# case is left out without it.)
set -u
program=$1 archive=${2:-}
run=$(mktemp -d "${TMPDIR:-/tmp}/zarvo-start-fails.XXXXXX") || exit 1
trap 'rm -rf "$run"' EXIT

# Little-endian 32-bit words, each 0 to 65535.
words() {
  local w
  for w in "$@"; do printf '%b' "$(printf '\\x%02x\\x%02x\\x00\\x00' $((w & 255)) $((w >> 8)))"; done
}

# Each case: its name and the start of the line it must print; setup_NAME
# fills its folder.
setup_no_data() { mkdir system; }
setup_damaged_archive() { mkdir system && head -c 16 "$archive" > grp.hsd; }
setup_bad_scale() {
  mkdir system && words 65535 65535 1 0 1 1 65535 65535 65535 7 0 1 2 3 4 65535 > system/config.hsd
}
setup_no_system() { :; }
cases=(
  "no_data|mogurokka: cannot load the picture grp/stm0x.png: grp.hsd (or the folder grp) is missing or damaged"
  "damaged_archive|mogurokka: cannot load the picture grp/stm0x.png: grp.hsd (or the folder grp) is missing or damaged"
  "bad_scale|mogurokka: the window scale in system/config.hsd (word 9) is 7: set it to 0"
  "no_system|mogurokka: cannot create system/config.hsd: "
)

failed=0
for entry in "${cases[@]}"; do
  name=${entry%%|*} want=${entry#*|}
  if [ "$name" = damaged_archive ] && [ -z "$archive" ]; then continue; fi
  folder="$run/$name"
  mkdir "$folder" && (cd "$folder" && "setup_$name") || { echo "$name: no folder"; failed=1; continue; }
  (cd "$folder" && exec timeout -s KILL 120 "$program") > "$run/$name.out" 2> "$run/$name.err"
  status=$?
  lines=$(wc -l < "$run/$name.err")
  case "$(cat "$run/$name.err")" in
    "$want"*) matched=1 ;;
    *) matched=0 ;;
  esac
  if [ "$status" -ne 0 ] || [ -s "$run/$name.out" ] || [ "$lines" -ne 1 ] || [ "$matched" -ne 1 ]; then
    echo "$name: status $status, standard output $(wc -c < "$run/$name.out") bytes, standard error:"
    sed 's/^/  | /' "$run/$name.err"
    failed=1
  fi
done
exit $failed
