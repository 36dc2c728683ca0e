#!/usr/bin/env bash
# Runs the whole suite: starts the display and the time server the tests need, then ctest.
set -uo pipefail
build=$1
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# A display for the tests that draw.
if [ -z "${DISPLAY:-}" ] && command -v Xvfb >/dev/null; then
  Xvfb :97 -screen 0 1280x800x24 -nolisten tcp >/tmp/gearyard-xvfb.log 2>&1 &
  xvfb_pid=$!
  export DISPLAY=:97
  trap 'kill $xvfb_pid 2>/dev/null' EXIT
  sleep 1
fi
export GEARYARD_TEST_DISPLAY=${DISPLAY:-}

cd "$build"
ctest --output-on-failure -j "$(nproc)" --timeout 600
