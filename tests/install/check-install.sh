#!/usr/bin/env bash
# Installs a build into a scratch prefix and checks it as a user meets it:
# the versioned library and its links, the headers, the tools with their
# manual pages, the split debug information, and two host projects built
# against the installed tree, once through find_package and once through
# pkg-config.
#
#   check-install.sh BUILD_DIR VERSION LIBDIR SPLIT_DEBUG(ON|OFF)
set -euo pipefail

build=$1 version=$2 libdir=$3 split_debug=$4
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
major=${version%%.*}
scratch=$(mktemp -d "${TMPDIR:-/tmp}/kelvo-install-test.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
prefix=$scratch/prefix
lib=$prefix/$libdir
failures=0

fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
expect_equal() { [[ $2 == "$3" ]] || fail "$1: expected '$3', got '$2'"; }
expect_file() { [[ -f $1 ]] || fail "missing $1"; }
expect_link() { [[ -L $1 && $(readlink "$1") == "$2" ]] || fail "$1 is not a link to $2"; }

echo "== cmake --install into $prefix"
cmake --install "$build" --prefix "$prefix" >"$scratch/install.log"

echo "== the library, its soname and its links"
library=$lib/Kelvo.Communication.so.$version
expect_file "$library"
expect_link "$lib/Kelvo.Communication.so.$major" "Kelvo.Communication.so.$version"
expect_link "$lib/Kelvo.Communication.so" "Kelvo.Communication.so.$major"
expect_link "$lib/libkelvo-communication.so" "Kelvo.Communication.so.$major"
soname=$(readelf -d "$library" | sed -n 's/.*Library soname: \[\(.*\)\]/\1/p')
expect_equal "soname" "$soname" "Kelvo.Communication.so.$major"
expect_file "$lib/libkelvo-communication-cxx.a"

echo "== headers: the C header, and the C++ interface under its own root"
expect_file "$prefix/include/Kelvo/Communication.h"
expect_file "$prefix/include/kelvo-communication-cxx/communication/v3/Communicator.h"
expect_equal "include folders" "$(ls "$prefix/include" | tr '\n' ' ')" "Kelvo kelvo-communication-cxx "
# Only what the communicators' headers include: no sources, no platform adapters.
for internal in communication/LogFile.h entry platform/linux; do
  [[ ! -e $prefix/include/kelvo-communication-cxx/$internal ]] || fail "internal $internal installed"
done

echo "== tools and manual pages"
for tool in kelvo-cli kelvo-simulator; do
  expect_file "$prefix/share/man/man1/$tool.1"
  env -u LD_LIBRARY_PATH "$prefix/bin/$tool" --help >"$scratch/$tool.help" 2>&1 ||
    fail "$tool --help from the installed tree"
  grep -q "usage" "$scratch/$tool.help" || fail "$tool --help tells no usage"
done

if [[ $split_debug == ON ]]; then
  echo "== stripped binaries linked to their debug files"
  for binary in "$library" "$prefix/bin/kelvo-cli" "$prefix/bin/kelvo-simulator"; do
    name=$(basename "$binary")
    debug=$(dirname "$binary")/.debug/$name.debug
    expect_file "$debug"
    readelf -S "$binary" | grep -q '\.debug_info' && fail "$name keeps its debug information"
    readelf -S "$debug" 2>/dev/null | grep -q '\.debug_info' || fail "$debug holds no debug information"
    link=$(readelf --string-dump=.gnu_debuglink "$binary" 2>/dev/null | sed -n 's/.*\] *\(.*\.debug\)$/\1/p')
    expect_equal "$name debuglink" "$link" "$name.debug"
  done
fi

# The C++ host works in a folder with a configuration, as every host does.
mkdir -p "$scratch/work"
cat >"$scratch/work/Kelvo.Communication.dll.config" <<CONFIG
<configuration>
  <appSettings>
    <add key="loggerPath" value="$scratch/work/kelvo.log"/>
    <add key="xmlPath" value="$scratch/work/"/>
    <add key="cipherMode" value="ECB"/>
  </appSettings>
</configuration>
CONFIG
sha3_abc=b751850b1a57168a5693cd924b6b096e08f621827444f70d884f5d0240d2712e10e116e9192af3c91a7ec57647e3934057340b4cf408d5a56592f8274eec53f0

echo "== a host project through find_package"
consumer=$scratch/consumer
cmake -S "$here/consumer" -B "$consumer" -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_BUILD_TYPE=Release \
  >"$scratch/consumer-configure.log" || { cat "$scratch/consumer-configure.log" >&2; exit 1; }
cmake --build "$consumer" -j 2 >"$scratch/consumer-build.log" || { cat "$scratch/consumer-build.log" >&2; exit 1; }
expect_equal "KelvoVersion through find_package" "$(env -u LD_LIBRARY_PATH "$consumer/c-host")" "$version"
digest=$(cd "$scratch/work" && "$consumer/cxx-host")
expect_equal "C++ host's SHA3-512 of abc" "${digest,,}" "$sha3_abc"

echo "== a host program through pkg-config"
export PKG_CONFIG_PATH=$lib/pkgconfig
expect_equal "pkg-config version" "$(pkg-config --modversion kelvo-communication)" "$version"
# shellcheck disable=SC2046  # the flags are words
cc -o "$scratch/c-host-pc" "$here/consumer/c-host.c" $(pkg-config --cflags --libs kelvo-communication)
expect_equal "linked soname" "$(readelf -d "$scratch/c-host-pc" | sed -n 's/.*Shared library: \[\(Kelvo[^]]*\)\]/\1/p')" \
  "Kelvo.Communication.so.$major"
expect_equal "KelvoVersion through pkg-config" "$(LD_LIBRARY_PATH=$lib "$scratch/c-host-pc")" "$version"

if ((failures > 0)); then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "== the installed tree is whole"
