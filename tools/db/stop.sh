#!/usr/bin/env bash
# Stops the local shared database of a data folder (the one tools/db/start.sh started).
# Usage: tools/db/stop.sh [DATA_DIR]
set -u
case "${XDG_DATA_HOME:-}" in
  /*) default=$XDG_DATA_HOME/gearyard-db ;;
  *) default=$HOME/.local/share/gearyard-db ;;
esac
data=${1:-${GEARYARD_DB_DATA_DIR:-$default}}
info="$data/serve.info"
if [ ! -f "$info" ]; then
  echo "no gearyard-db runs on $data" >&2
  exit 0
fi
pid=$(sed -n 's/^pid=//p' "$info")
if [ -z "$pid" ] || ! kill -0 "$pid" 2>/dev/null || ! tr '\0' ' ' <"/proc/$pid/cmdline" | grep -q gearyard-db; then
  echo "no gearyard-db runs on $data (stale serve.info)" >&2
  exit 0
fi
kill -TERM "$pid"
for _ in $(seq 1 50); do
  kill -0 "$pid" 2>/dev/null || { echo "stopped gearyard-db (pid $pid)" >&2; exit 0; }
  sleep 0.1
done
echo "gearyard-db (pid $pid) did not stop within 5 s" >&2
exit 1
