#!/usr/bin/env bash
# Starts the local shared database once, in the background, on its default port, and prints
# where the game finds it, as two lines on stdout:
#   host=127.0.0.1:9443
#   ca=/home/me/.local/share/gearyard-db/ca.pem
# Sourced (". tools/db/start.sh"), it also exports GEARYARD_DB_HOST and GEARYARD_DB_CA.
#
# Usage: tools/db/start.sh [GEARYARD_DB_BINARY] [DATA_DIR]
#   The binary defaults to $GEARYARD_DB_BIN, else $GEARYARD_BUILD_DIR/server/gearyard-db (build/
#   of the repository); the data folder to $GEARYARD_DB_DATA_DIR, else the server's default.
#   $GEARYARD_DB_LISTEN (ADDR:PORT) serves elsewhere. A fresh data folder first gets the seed
#   machines of tools/db/seed. Messages go to stderr; the server's log is DATA_DIR/server.log.

gearyard_db_start() {
  local here top bin="" data="" arg
  here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
  top=$(cd "$here/../.." && pwd)
  for arg in "$@"; do
    if [ -f "$arg" ] && [ -x "$arg" ]; then bin=$arg; else data=$arg; fi
  done
  [ -n "$bin" ] || bin=${GEARYARD_DB_BIN:-${GEARYARD_BUILD_DIR:-$top/build}/server/gearyard-db}
  if [ -z "$data" ]; then  # the server's own default
    case "${XDG_DATA_HOME:-}" in
      /*) data=${GEARYARD_DB_DATA_DIR:-$XDG_DATA_HOME/gearyard-db} ;;
      *) data=${GEARYARD_DB_DATA_DIR:-$HOME/.local/share/gearyard-db} ;;
    esac
  fi
  if [ ! -x "$bin" ]; then
    echo "gearyard-db is not built: $bin" >&2
    return 1
  fi
  mkdir -p "$data" && chmod 700 "$data" 2>/dev/null
  data=$(cd "$data" && pwd)
  local info="$data/serve.info"

  # The server writes serve.info once it listens and removes it when it stops.
  running_pid() {
    local pid
    [ -f "$info" ] || return 1
    pid=$(sed -n 's/^pid=//p' "$info")
    [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null || return 1
    tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null | grep -q gearyard-db || return 1
    echo "$pid"
  }
  answers() {  # the tree answers over TLS verified with the server's own CA
    local host ca
    host=$(sed -n 's/^host=//p' "$info")
    ca=$(sed -n 's/^ca=//p' "$info")
    command -v curl >/dev/null || return 0
    # A server started with --cert/--key names no CA of its own: the system's trust applies.
    local trust=()
    [ -n "$ca" ] && trust=(--cacert "$ca")
    curl -s -o /dev/null --noproxy '*' --max-time 3 "${trust[@]}" "https://$host/.json?shallow=true"
  }

  if ! running_pid >/dev/null; then
    if [ ! -e "$data/gearyard.sqlite3" ] && [ -d "$here/seed" ]; then
      "$bin" --data-dir "$data" import "$here/seed" >&2 || echo "importing the seed machines failed" >&2
    fi
    local args=(--data-dir "$data")
    [ -n "${GEARYARD_DB_LISTEN:-}" ] && args+=(--listen "$GEARYARD_DB_LISTEN")
    echo "starting $bin ${args[*]}" >&2
    setsid "$bin" "${args[@]}" serve >>"$data/server.log" 2>&1 </dev/null &
    local started=$! i
    for i in $(seq 1 100); do
      running_pid >/dev/null && break
      if ! kill -0 "$started" 2>/dev/null; then
        running_pid >/dev/null && break  # another start won the race
        echo "gearyard-db did not start; the end of $data/server.log:" >&2
        tail -n 5 "$data/server.log" >&2
        return 1
      fi
      sleep 0.1
    done
  fi
  if ! running_pid >/dev/null; then
    echo "gearyard-db did not come up in 10 s; see $data/server.log" >&2
    return 1
  fi
  local i
  for i in $(seq 1 50); do answers && break; sleep 0.1; done
  if ! answers; then
    echo "gearyard-db runs (pid $(running_pid)) but does not answer; see $data/server.log" >&2
    return 1
  fi
  GEARYARD_DB_HOST=$(sed -n 's/^host=//p' "$info")
  GEARYARD_DB_CA=$(sed -n 's/^ca=//p' "$info")
  export GEARYARD_DB_HOST GEARYARD_DB_CA
  echo "host=$GEARYARD_DB_HOST"
  echo "ca=$GEARYARD_DB_CA"
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  set -u
  gearyard_db_start "$@"
  exit $?
else
  gearyard_db_start "$@"
fi
