#!/usr/bin/env bash
# Installs the Debian packages that the build, the tests and the game need.
# Idempotent: does nothing when every package is present.
set -euo pipefail

packages=(
  g++ cmake ninja-build pkg-config make
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  clang libclang-rt-14-dev lld
  zlib1g-dev libpng-dev libjpeg62-turbo-dev
  libogg-dev libvorbis-dev libtheora-dev libmpg123-dev libmp3lame-dev
  libbullet-dev libsdl2-dev libfreetype-dev libfontconfig-dev fonts-ipafont-gothic
  libegl-dev libgl-dev libgl1-mesa-dri libegl-mesa0
  libpixman-1-dev
  xvfb libx11-dev
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

# apt-get that waits up to 10 minutes while another package manager run holds
# its locks, and says so. apt waits for dpkg's lock itself (DPkg::Lock::Timeout,
# printing "Waiting for cache lock"); the locks that setting does not cover (the
# package lists' during an update) are tried again every few seconds.
apt_get() {
  local err waited=0
  err=$(mktemp)
  until $SUDO env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 "$@" 2>"$err"; do
    if ! grep -q 'Could not get lock' "$err" || [ "$waited" -ge 600 ]; then
      cat "$err" >&2
      rm -f "$err"
      return 1
    fi
    if [ "$waited" -eq 0 ]; then
      echo "deps: waiting for another package manager run to finish:" \
        "$(grep -m1 'Could not get lock' "$err" | sed 's/^E: //')"
    fi
    sleep 5
    waited=$((waited + 5))
  done
  cat "$err" >&2
  rm -f "$err"
}

echo "deps: installing ${missing[*]}"
apt_get update -qq
apt_get install -y --no-install-recommends "${missing[@]}"
