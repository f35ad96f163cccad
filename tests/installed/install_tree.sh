#!/usr/bin/env bash
# install_tree.sh <cmake> <build folder> <target folder> <objdump>
# Installs the build into the target folder as a setup would lay it out and checks the layout: every
# program and module where the others look for it, nothing else (stand-ins and tests stay out), the
# installed binaries stripped and the build's own copies still carrying their debug information.
set -euo pipefail
cmake=$1 build=$2 tree=$3 objdump=$4
rm -rf "$tree"
"$cmake" --install "$build" --prefix "$tree" >/dev/null

expected=(
  Quillbay.exe Calib.dat HalvixSetup.exe QuillbayDetector.exe Tembric.ax Vandle.ax Ledrin.exe Kindrel.exe
  Resources/QuillbayResource.dll Resources/HalvixSetupResource.dll
  UpdateChecker/Ostrim.exe UpdateChecker/Gantrel.dll UpdateChecker/FennicHelper_ApplicationRes.dll
)
for language in ENU DEU FRA ITA JPN KOR PTB RUS CHS CHT ESP PTG; do
  expected+=("Resources/$language/Quillbay Help.chm")
done
status=0
diff <(printf '%s\n' "${expected[@]}" | sort) <(cd "$tree" && find . -type f -printf '%P\n' | sort) ||
  { echo "the installed tree differs from the layout (< missing, > not expected)"; status=1; }

has_debug_information() { "$objdump" -h "$1" | grep -q '\.debug_info'; }
for file in "${expected[@]}"; do
  case $file in *.exe | *.dll | *.ax) ;; *) continue ;; esac
  [[ -f "$tree/$file" ]] || continue
  if has_debug_information "$tree/$file"; then
    echo "$file is installed with its debug information"
    status=1
  fi
done
# Code, not texts: the build keeps what a debugger needs.
for file in Quillbay.exe HalvixSetup.exe QuillbayDetector.exe Tembric.ax Ostrim.exe Gantrel.dll; do
  has_debug_information "$build/bin/$file" || { echo "bin/$file lost its debug information"; status=1; }
done
((status)) || echo "installed into $tree: ${#expected[@]} files, stripped"
exit $status
