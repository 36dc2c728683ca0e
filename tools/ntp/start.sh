#!/usr/bin/env bash
# Starts a local time server once, in the background: chronyd serving this machine's clock on
# loopback, unprivileged, on a high port, never touching the system clock. Prints where the game
# finds it as one line on stdout:
#   ntp=127.0.0.1:12123
# Usage: tools/ntp/start.sh [DATA_DIR]
#   The folder (config, pid file, log) defaults to $GEARYARD_NTP_DATA_DIR, else
#   $XDG_DATA_HOME/gearyard-ntp; the port to $GEARYARD_NTP_PORT, else 12123.
set -u
case "${XDG_DATA_HOME:-}" in
  /*) default=$XDG_DATA_HOME/gearyard-ntp ;;
  *) default=$HOME/.local/share/gearyard-ntp ;;
esac
data=${1:-${GEARYARD_NTP_DATA_DIR:-$default}}
port=${GEARYARD_NTP_PORT:-12123}
bin=""
for p in /usr/sbin/chronyd /sbin/chronyd "$(command -v chronyd 2>/dev/null)"; do
  if [ -n "$p" ] && [ -x "$p" ]; then bin=$p; break; fi
done
if [ -z "$bin" ]; then
  echo "chronyd is not installed (package chrony)" >&2
  exit 1
fi
mkdir -p "$data" || exit 1
data=$(cd "$data" && pwd)
pidfile="$data/chronyd.pid"

running() {
  local pid
  [ -f "$pidfile" ] || return 1
  pid=$(cat "$pidfile" 2>/dev/null)
  [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null && tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null | grep -q chronyd
}

if ! running; then
  cat >"$data/chrony.conf" <<CONF
port $port
bindaddress 127.0.0.1
allow 127.0.0.1
local stratum 8
cmdport 0
bindcmdaddress /
pidfile $pidfile
CONF
  args=(-x -U -f "$data/chrony.conf" -l "$data/chronyd.log")
  # As root chronyd would switch to the package's user, which may not write here.
  [ "$(id -u)" = 0 ] && args+=(-u root)
  echo "starting $bin ${args[*]}" >&2
  if ! "$bin" "${args[@]}" </dev/null >>"$data/chronyd.log" 2>&1; then
    echo "chronyd did not start; the end of $data/chronyd.log:" >&2
    tail -n 5 "$data/chronyd.log" >&2
    exit 1
  fi
  for _ in $(seq 1 50); do running && break; sleep 0.1; done
  if ! running; then
    echo "chronyd did not come up; see $data/chronyd.log" >&2
    exit 1
  fi
fi
port=$(sed -n 's/^port //p' "$data/chrony.conf")
echo "ntp=127.0.0.1:$port"
