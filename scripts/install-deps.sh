#!/usr/bin/env bash
# Installs the Debian 12 packages the build, the tests and the benchmarks need,
# the Windows cross build and wine included (wine32 needs the i386
# architecture), and the hu_HU.UTF-8 locale that gives wine the code page 1250.
# Idempotent: packages already installed are skipped, and apt is not touched at
# all when nothing is missing. Runs as root, or through sudo otherwise.
set -euo pipefail

packages=(
  build-essential cmake pkg-config make
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  libssl-dev openssl ca-certificates
  libxml2-dev libxml2-utils
  libcurl4-openssl-dev
  zlib1g-dev
  tzdata
  python3
  clang libclang-rt-14-dev
  locales
  g++-mingw-w64-i686-posix mingw-w64-tools libz-mingw-w64-dev
  wine wine32:i386
  # oaidl.idl and the other OLE interface definitions widl compiles the type
  # library of the COM classes against
  libwine-dev:i386
)

if [ "$(id -u)" -eq 0 ]; then
  as_root=()
elif command -v sudo >/dev/null 2>&1; then
  as_root=(sudo)
else
  as_root=(false)
fi

# The hu_HU.UTF-8 locale (wine's ANSI code page 1250 in the Windows tests).
ensure_hungarian_locale() {
  if locale -a 2>/dev/null | grep -qi '^hu_HU\.utf-\?8$'; then
    return 0
  fi
  if [ "${as_root[*]}" = "false" ]; then
    echo "note: the locale hu_HU.UTF-8 is missing and cannot be generated without root; the code page 1250 tests skip" >&2
    return 0
  fi
  echo "Generating the locale hu_HU.UTF-8"
  "${as_root[@]}" sed -i 's/^# *\(hu_HU\.UTF-8 UTF-8\)/\1/' /etc/locale.gen
  grep -q '^hu_HU.UTF-8 UTF-8' /etc/locale.gen || echo 'hu_HU.UTF-8 UTF-8' | "${as_root[@]}" tee -a /etc/locale.gen >/dev/null
  "${as_root[@]}" locale-gen >/dev/null
}

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  ensure_hungarian_locale
  exit 0
fi

echo "Installing missing packages: ${missing[*]}"
if [ "${as_root[*]}" = "false" ]; then
  echo "error: missing packages (${missing[*]}) and neither root nor sudo available" >&2
  exit 1
fi
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  "${as_root[@]}" dpkg --add-architecture i386
fi
"${as_root[@]}" apt-get update -qq
# Installing wine32 upgrades some system packages to their i386-matched
# versions; apt does that on its own here.
DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
ensure_hungarian_locale
