#!/usr/bin/env bash
# Builds the Debian package of a build (what `make package` makes) into a
# scratch folder, unpacks it into a scratch root and checks what it holds:
# the library with its links, the headers, the CMake package, the pkg-config
# file, the tools with their manual pages, and no debug files.
#
#   check-package.sh BUILD_DIR VERSION
set -euo pipefail

build=$1 version=$2
major=${version%%.*}
scratch=$(mktemp -d "${TMPDIR:-/tmp}/kelvo-package-test.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

echo "== cpack into $scratch"
(cd "$build" && cpack -G DEB -B "$scratch/out") >"$scratch/cpack.log" 2>&1 ||
  { cat "$scratch/cpack.log" >&2; exit 1; }
packages=("$scratch"/out/kelvo-communication_"$version"_*.deb)
[[ ${#packages[@]} -eq 1 && -f ${packages[0]} ]] || { echo "FAIL: no single package made" >&2; exit 1; }
package=${packages[0]}

echo "== $(basename "$package")"
dpkg-deb -c "$package" | awk '{print $6}' | sed 's|^\./|/|' >"$scratch/files"
lib=$(sed -n 's|^\(.*\)/Kelvo\.Communication\.so\.'"$version"'$|\1|p' "$scratch/files")
[[ -n $lib ]] || fail "no Kelvo.Communication.so.$version in the package"
for expected in \
    "$lib/Kelvo.Communication.so.$major" "$lib/Kelvo.Communication.so" "$lib/libkelvo-communication.so" \
    "$lib/libkelvo-communication-cxx.a" "$lib/pkgconfig/kelvo-communication.pc" \
    "$lib/cmake/KelvoCommunication/KelvoCommunicationConfig.cmake" \
    /usr/include/Kelvo/Communication.h /usr/include/kelvo-communication-cxx/communication/v3/Communicator.h \
    /usr/bin/kelvo-cli /usr/bin/kelvo-simulator \
    /usr/share/man/man1/kelvo-cli.1 /usr/share/man/man1/kelvo-simulator.1; do
  grep -qxF "$expected" "$scratch/files" || fail "$expected is not in the package"
done
grep -q '\.debug$' "$scratch/files" && fail "debug files are in the package"
dpkg-deb -f "$package" Depends | grep -q 'libcurl' || fail "the package does not depend on libcurl"

echo "== unpacked into a scratch root"
root=$scratch/root
dpkg-deb -x "$package" "$root"
env -u LD_LIBRARY_PATH "$root/usr/bin/kelvo-cli" --help >/dev/null || fail "the packaged kelvo-cli does not run"

if ((failures > 0)); then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "== the package is whole"
