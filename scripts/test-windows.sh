#!/usr/bin/env bash
# Runs the Windows build's tests under wine: the portable unit tests, the
# adapter tests, the 32-bit host test, which loads Kelvo.Communication.dll
# and talks to the simulator running natively on this machine, and the COM
# classes' test, which registers the library in the scratch prefix and runs
# COM clients (its own, and VBScript through cscript) against the simulator.
#
#   scripts/test-windows.sh <linux build folder> <windows build folder>
#
# One scratch wine prefix serves the whole run (creating one takes a while)
# and is removed at the end. LC_ALL=hu_HU.UTF-8 gives wine the ANSI code page
# 1250 of a Hungarian Windows.
set -euo pipefail

linux_build=$(realpath "${1:-build}")
windows_build=$(realpath "${2:-build-windows}")
source_dir=$(realpath "$(dirname "$0")/..")

scratch=$(mktemp -d "${TMPDIR:-/tmp}/kelvo-wine.XXXXXX")
simulator_pid=""
old_simulator_pid=""
cleanup() {
  for pid in $simulator_pid $old_simulator_pid; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  WINEPREFIX="$scratch/prefix" wineserver -k 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT

export WINEPREFIX="$scratch/prefix" WINEDEBUG=-all WINEARCH=win32
# No Mono or Gecko installation prompts: the tests need neither.
export WINEDLLOVERRIDES="mscoree,mshtml="
if locale -a 2>/dev/null | grep -qi '^hu_HU\.utf-\?8$'; then
  export LC_ALL=hu_HU.UTF-8
else
  echo "note: locale hu_HU.UTF-8 missing, the code page 1250 tests skip" >&2
fi
# A Central European zone, as the hosts have: the clock tests check its rules.
export TZ=Europe/Budapest
wineboot --init >/dev/null 2>&1

# The simulator over HTTPS for localhost (wine refuses a certificate for an IP
# address), without the interim 100 Continue that wine's WinHTTP fails on.
fifo="$scratch/simulator.out"
mkfifo "$fifo"
"$linux_build/kelvo-simulator" --https --no-interim-continue --write-cert "$scratch/ca.pem" \
  --users "$source_dir/tests/windows/host/users.conf" >"$fifo" &
simulator_pid=$!
read -r _ service _ control <"$fifo"
exec 3<"$fifo"  # keep the pipe open while the simulator runs
export KELVO_SIMULATOR_URL="${service/127.0.0.1/localhost}"
export KELVO_SIMULATOR_CONTROL="$control"
export KELVO_SIMULATOR_CA="$scratch/ca.pem"

# A second simulator that speaks TLS 1.1 at most, with its own certificate.
old_fifo="$scratch/old-simulator.out"
mkfifo "$old_fifo"
"$linux_build/kelvo-simulator" --https --no-interim-continue --tls-min 1.1 --tls-max 1.1 \
  --write-cert "$scratch/old-ca.pem" --users "$source_dir/tests/windows/host/users.conf" >"$old_fifo" &
old_simulator_pid=$!
read -r _ old_service _ _ <"$old_fifo"
exec 4<"$old_fifo"
export KELVO_OLD_TLS_URL="${old_service/127.0.0.1/localhost}"
export KELVO_OLD_TLS_CA="$scratch/old-ca.pem"

# Tests of the portable code that meet where wine's XmlLite differs from
# Windows' (the adapter test XmlLiteOnWine pins what wine does):
# - it turns the character references &#9; &#10; &#13; into spaces;
# - it passes an undeclared entity reference through as text and accepts an
#   unbound prefix, where Windows refuses the document (no entity is ever
#   expanded either way: DTDs are prohibited).
# The mutated-answers test runs on Linux: a thousand parses per answer take
# minutes under wine.
wine_differences="PrettyPrinter.WritesTextAndMixedContentAsItIs:XmlParser.JoinsALongTextBrokenIntoLinesAndReferences"
wine_differences+=":MessageWriter.KeepsEveryAllowedCharacter:MessageReader.ReadsWhatTheWriterWroteAndWritesItBackUnchanged"
wine_differences+=":Hostile/XmlParserRefuses.WithAClearMessage/UndeclaredEntity"
wine_differences+=":Hostile/XmlParserRefuses.WithAClearMessage/UnboundPrefix"
wine_differences+=":BadValues/MessageReaderRefuses.WithAClearMessageAndNoObject/Entity"
wine_differences+=":MutatedAnswers.*"

failed=0
run() {
  local program=$1; shift
  [ -f "$windows_build/$program" ] || return 0
  echo "== $program"
  # A program that hangs under wine is stopped instead of holding CI. A
  # rare hang of wine's own services (seen once in many runs of the COM test,
  # never reproduced alone) gets one more run in a fresh wineserver; a test
  # that fails, or a second hang, fails the run.
  local status=0
  (cd "$windows_build" && timeout --kill-after=10 120 wine "./$program" --gtest_brief=1 "$@") || status=$?
  if [ "$status" -eq 124 ] || [ "$status" -eq 137 ]; then
    echo "$program hung under wine; running it once more" >&2
    wineserver -k 2>/dev/null || true
    status=0
    (cd "$windows_build" && timeout --kill-after=10 120 wine "./$program" --gtest_brief=1 "$@") || status=$?
  fi
  [ "$status" -eq 0 ] || failed=1
}
run test_windows_portable.exe "--gtest_filter=-$wine_differences"
run test_windows_adapters.exe
run test_windows_host.exe
run test_windows_linked_host.exe
run test_windows_com.exe
exit $failed
