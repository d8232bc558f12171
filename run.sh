#!/usr/bin/env bash
# Installs what is missing, builds a Release build and starts the tool. Only
# what building and running need is installed, and only the tool and its
# programs are built: no tests, no benchmark.
set -euo pipefail
source "$(dirname "$0")/scripts/setup.sh"
tess_install_packages "${TESS_PACKAGES[@]}"
tess_build "$TESS_ROOT/build/release" -DCMAKE_BUILD_TYPE=Release -DTESSIVANEV_TESTS=OFF -DTESSIVANEV_BENCH=OFF
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "run.sh: no display found (DISPLAY is not set); start the tool from a desktop session." >&2
  exit 1
fi
exec "$TESS_ROOT/build/release/app/tessivanev"
