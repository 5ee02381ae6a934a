#!/usr/bin/env bash
# Runs the Windows build's benchmarks under wine in a scratch wine prefix.
#
#   scripts/bench-windows.sh <windows build folder>
set -euo pipefail
windows_build=$(realpath "${1:-build-windows}")
scratch=$(mktemp -d "${TMPDIR:-/tmp}/kelvo-wine-bench.XXXXXX")
cleanup() {
  WINEPREFIX="$scratch/prefix" wineserver -k 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT
export WINEPREFIX="$scratch/prefix" WINEDEBUG=-all WINEARCH=win32 WINEDLLOVERRIDES="mscoree,mshtml="
wineboot --init >/dev/null 2>&1
shopt -s nullglob
for bench in "$windows_build"/bench_windows_*.exe; do
  echo "== $(basename "$bench")"
  (cd "$windows_build" && wine "./$(basename "$bench")" >/dev/null)
done
