#!/usr/bin/env bash
# Installs what the build and the tests need, non-interactively and only when something is missing.
# Package lists: scripts/packages.d/*.txt, scripts/packages.d/<target>/*.txt and, where 32-bit Wine
# runs under emulation, scripts/packages.d/i386-emulation/*.txt; one Debian package a line
# ("name/suite" takes it from that suite), '#' starts a comment.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/arch.sh"

lists=("$here"/packages.d/*.txt "$here"/packages.d/"$qb_arch"/*.txt)
((qb_i386_emulated)) && lists+=("$here"/packages.d/i386-emulation/*.txt)
mapfile -t packages < <(sed -e 's/#.*//' -e 's/[[:space:]]//g' "${lists[@]}" | grep -v '^$' | sort -u)

native_arch=$(dpkg --print-architecture)
installed() {
  # A name without an architecture means the machine's own, or an architecture-free package.
  local name=${1%%/*}
  local query=$name
  [[ "$query" == *:* ]] || query="$name:$native_arch"
  dpkg-query -W -f='${Status}\n' "$query" 2>/dev/null | grep -qx 'install ok installed' ||
    { [[ "$name" != *:* ]] && dpkg-query -W -f='${Status} ${Architecture}\n' "$name" 2>/dev/null |
      grep -qx 'install ok installed all'; }
}
missing=()
for package in "${packages[@]}"; do
  installed "$package" || missing+=("$package")
done
if ((${#missing[@]} == 0)); then
  exit 0
fi

echo "Installing: ${missing[*]}"
sudo=""
[[ $(id -u) -eq 0 ]] || sudo="sudo"
if [[ "$qb_arch" == i686 ]] && ! dpkg --print-foreign-architectures | grep -qx i386; then
  $sudo dpkg --add-architecture i386
fi
if printf '%s\n' "${missing[@]}" | grep -q '/bookworm-backports$'; then
  # The backports suite serves only the packages named with it: everything else keeps bookworm's.
  $sudo tee /etc/apt/sources.list.d/quillbay-bookworm-backports.sources >/dev/null <<'SOURCES'
Types: deb
URIs: http://deb.debian.org/debian
Suites: bookworm-backports
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SOURCES
  $sudo tee /etc/apt/preferences.d/quillbay-bookworm-backports >/dev/null <<'PREFERENCES'
Package: *
Pin: release a=bookworm-backports
Pin-Priority: 1
PREFERENCES
fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq "${missing[@]}" </dev/null
