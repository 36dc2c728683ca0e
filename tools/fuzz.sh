#!/usr/bin/env bash
# Fuzzes the readers of outside data with libFuzzer (clang, AddressSanitizer, UBSan).
#
#   tools/fuzz.sh TARGET MINUTES   fuzz one target; new inputs go to build-fuzz/corpus/TARGET,
#                                  crashing ones to build-fuzz/crashes/TARGET
#   tools/fuzz.sh smoke [RUNS]     every target over its seeds and RUNS generated inputs
#                                  (default 3000); part of ./test
#   tools/fuzz.sh list             the targets
#
# Seeds are the files in fuzz/corpus/TARGET. The fuzz build lives in build-fuzz (or
# $GEARYARD_FUZZ_BUILD_DIR) and is made on first use.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${GEARYARD_FUZZ_BUILD_DIR:-$top/build-fuzz}
targets=(machine_file_fuzz jpeg_fuzz script_fuzz rules_fuzz db_request_fuzz http_request_fuzz)
jobs=${GEARYARD_FUZZ_JOBS:-$(nproc)}

usage() { sed -n '2,12p' "$0" | sed 's/^# \{0,1\}//' >&2; exit 2; }

known() {
  local t
  for t in "${targets[@]}"; do [ "$t" = "$1" ] && return 0; done
  return 1
}

build_targets() {
  if [ ! -f "$build/CMakeCache.txt" ]; then
    local launcher=()
    command -v ccache >/dev/null && launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
    CC=clang CXX=clang++ cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DGEARYARD_FUZZ=ON "${launcher[@]}" >/dev/null
  fi
  cmake --build "$build" -j "$jobs" --target "$@" >/dev/null
}

# Leaks and undefined behaviour are findings too; a slow input is one after 10 s.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
common=(-timeout=10 -rss_limit_mb=2048 -max_len=65536)

case "${1:-}" in
  list)
    printf '%s\n' "${targets[@]}"
    ;;
  smoke)
    runs=${2:-3000}
    build_targets "${targets[@]}"
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
    failed=0
    for t in "${targets[@]}"; do
      mkdir -p "$work/$t"
      start=$(date +%s)
      if "$build/fuzz/$t" "${common[@]}" -runs="$runs" -seed=1 -artifact_prefix="$work/$t-" \
          "$work/$t" "$top/fuzz/corpus/$t" >"$work/$t.log" 2>&1; then
        echo "fuzz smoke $t: $runs inputs, $(( $(date +%s) - start )) s, no finding"
      else
        echo "fuzz smoke $t: FAILED"
        tail -n 40 "$work/$t.log"
        failed=1
      fi
    done
    exit $failed
    ;;
  ""|-h|--help)
    usage
    ;;
  *)
    t=$1
    minutes=${2:-}
    known "$t" || { echo "fuzz.sh: no target $t (tools/fuzz.sh list)" >&2; exit 2; }
    [[ "$minutes" =~ ^[0-9]+$ ]] && [ "$minutes" -gt 0 ] || usage
    build_targets "$t"
    mkdir -p "$build/corpus/$t" "$build/crashes/$t"
    exec "$build/fuzz/$t" "${common[@]}" -max_total_time=$((minutes * 60)) -print_final_stats=1 \
      -artifact_prefix="$build/crashes/$t/" "$build/corpus/$t" "$top/fuzz/corpus/$t"
    ;;
esac
