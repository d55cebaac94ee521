#!/usr/bin/env bash
# Installs the Debian packages Tolva needs to build, run and test, when missing.
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  qt6-base-dev qt6-base-dev-tools
  libplist-dev libplist++-dev libxxhash-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  python3 xvfb xauth
  # The backup benchmark's comparisons.
  rsync
  # Run time: the SVG icons, native Wayland, the translations of Qt's own texts.
  libqt6svg6 qt6-wayland qt6-translations-l10n
  # Translations: lupdate and lrelease.
  qt6-tools-dev qt6-l10n-tools
  # The desktop files' checks, the manual page's and the Debian package's.
  desktop-file-utils appstream man-db groff-base lintian dpkg-dev file gzip
  # File systems whose files share blocks: the reflink test and the benchmarks.
  xfsprogs btrfs-progs
  # The style check of the test script.
  clang-format
  # Exports: tar archives compressed with zstd, encrypted with a passphrase.
  libarchive-dev zstd libsodium-dev
)
if [ "${1:-}" = "--fuzz" ]; then
  packages+=(clang libclang-rt-14-dev)
fi

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -q
$sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
