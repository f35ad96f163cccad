#!/usr/bin/env bash
# install-tree.sh [tree folder]
# Builds the shipped 32-bit programs and lays them out as a setup installs them (default
# build/win-i686/installed; QB_ARCH=x86_64 takes the 64-bit build):
#   Quillbay.exe, HalvixSetup.exe, QuillbayDetector.exe, Tembric.ax, Vandle.ax, Ledrin.exe, Kindrel.exe
#   Resources\QuillbayResource.dll, Resources\HalvixSetupResource.dll, Resources\<language>\Quillbay Help.chm
#   UpdateChecker\Ostrim.exe, UpdateChecker\Gantrel.dll, UpdateChecker\FennicHelper_ApplicationRes.dll
# The installed files are stripped; build/<target>/bin keeps them with their debug information.
# Then scripts/register-installed.sh makes a setup's registrations in a Wine prefix.
set -euo pipefail
source "$(dirname "$0")/env.sh"
folder=$win_build
[[ "$qb_arch" == i686 ]] && folder=$win32_build
tree=${1:-$folder/installed}
echo "== Configuring $folder"
configure_windows "$qb_arch" "$folder"
echo "== Building the shipped programs (target 'shipped')"
install_windows_tree "$folder" "$tree"
echo "== Installed into $tree:"
(cd "$tree" && find . -type f -printf '  %P (%s bytes)\n' | sort)
