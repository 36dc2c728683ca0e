#!/usr/bin/env bash
# Runs the whole suite: starts the display and the time server the tests need, then ctest.
set -uo pipefail
build=$1
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# A display for the tests that draw.
if [ -z "${DISPLAY:-}" ] && command -v Xvfb >/dev/null; then
  # A display number nobody holds, then wait until the server takes connections.
  n=97
  while [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ]; do n=$((n + 1)); done
  Xvfb ":$n" -screen 0 1280x800x24 -nolisten tcp >/tmp/gearyard-xvfb.log 2>&1 &
  xvfb_pid=$!
  export DISPLAY=":$n"
  trap 'kill $xvfb_pid 2>/dev/null' EXIT
  for _ in $(seq 1 100); do
    [ -S "/tmp/.X11-unix/X$n" ] && break
    kill -0 "$xvfb_pid" 2>/dev/null || break
    sleep 0.1
  done
fi
export GEARYARD_TEST_DISPLAY=${DISPLAY:-}
# For a sanitizer build (GEARYARD_SANITIZE): leaks of system libraries are not the game's.
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$top/tools/lsan-suppressions.txt}

cd "$build"
ctest --output-on-failure -j "$(nproc)" --timeout 600
