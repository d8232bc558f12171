#!/usr/bin/env bash
# Installs the Debian packages the tool and its tests need, when missing.
# Sourced by run.sh and test.sh; safe to run again and again.
set -euo pipefail

# What building and running the tool need: ./run.sh installs these.
TESS_PACKAGES=(
  g++ cmake ninja-build pkg-config
  qt6-base-dev libgl-dev qt6-svg-dev qt6-translations-l10n
  libjpeg62-turbo-dev libspng-dev libwebp-dev libheif-dev
  libopencv-objdetect-dev opencv-data
  fonts-noto-cjk fonts-noto-color-emoji fontconfig
)

# What the test suite adds (test frameworks, the benchmark library, the X
# server and window manager of the real-window tests, clang for the
# sanitizers and fuzzers, the programs that make and check fixtures, and the
# packaging tools): ./test.sh installs these as well.
TESS_TEST_PACKAGES=(
  googletest libgtest-dev libbenchmark-dev
  xvfb xauth xdotool x11-utils xclip openbox
  clang libclang-rt-14-dev
  libjpeg-turbo-progs python3 python3-pil
  webp libheif-examples netpbm imagemagick poppler-utils
  desktop-file-utils appstream dpkg-dev fakeroot file
)

tess_missing_packages() {
  local missing=() p
  for p in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$p")
    fi
  done
  echo "${missing[@]:-}"
}

# Installs those of the named packages that are missing.
tess_install_packages() {
  local missing
  missing=$(tess_missing_packages "$@")
  [ -z "$missing" ] && return 0
  echo "Installing: $missing"
  local sudo=""
  if [ "$(id -u)" -ne 0 ]; then
    if command -v sudo >/dev/null 2>&1; then sudo="sudo"; else
      echo "These packages are missing and there is no sudo to install them: $missing" >&2
      return 1
    fi
  fi
  # shellcheck disable=SC2086
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  # shellcheck disable=SC2086
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $missing
}

# Configures and builds one build tree: tess_build DIR [cmake options…]
tess_build() {
  local dir=$1; shift
  cmake -S "$TESS_ROOT" -B "$dir" -G Ninja "$@" >/dev/null
  cmake --build "$dir"
}

TESS_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
