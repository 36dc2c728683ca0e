#!/usr/bin/env bash
# Stops the local time server that tools/ntp/start.sh started.
# Usage: tools/ntp/stop.sh [DATA_DIR]
set -u
case "${XDG_DATA_HOME:-}" in
  /*) default=$XDG_DATA_HOME/gearyard-ntp ;;
  *) default=$HOME/.local/share/gearyard-ntp ;;
esac
data=${1:-${GEARYARD_NTP_DATA_DIR:-$default}}
pidfile="$data/chronyd.pid"
pid=$(cat "$pidfile" 2>/dev/null)
if [ -z "$pid" ] || ! kill -0 "$pid" 2>/dev/null || ! tr '\0' ' ' <"/proc/$pid/cmdline" | grep -q chronyd; then
  echo "no local time server runs on $data" >&2
  exit 0
fi
kill -TERM "$pid"
for _ in $(seq 1 50); do
  kill -0 "$pid" 2>/dev/null || { echo "stopped the local time server (pid $pid)" >&2; exit 0; }
  sleep 0.1
done
echo "chronyd (pid $pid) did not stop within 5 s" >&2
exit 1
