#!/usr/bin/env bash
# Runs the wizard screens' tests in a scratch Wine prefix that maps the face Japanese dialogs ask
# for ("MS UI Gothic") to an installed Japanese font. The mapping stays out of the shared prefix:
# while it is there, every other test program started meanwhile lays out its texts in other fonts.
#   run_in_japanese_face_prefix.sh <wine loader> <shared prefix> <face mapper> <test program>
set -euo pipefail
loader=$1 shared=$2 mapper=$3 exe=$4

# Beside the shared prefix, on the same file system, so its system files can be hard-linked.
scratch=$(mktemp -d "$(dirname "$shared")/japanese-face.XXXXXX")
prefix=$scratch/prefix
trap 'WINEPREFIX=$prefix wineserver -k </dev/null >/dev/null 2>&1 || true; end_private_display; rm -rf "$scratch"' EXIT
source "$(dirname "$0")/../../../cmake/scratch_wine_prefix.sh"
make_scratch_prefix "$shared" "$prefix"
use_private_display

export WINEPREFIX=$prefix
"$loader" "$mapper" set </dev/null
# Fonts and their mappings are read as a process starts; the prefix's own processes start afresh.
wineserver -k </dev/null >/dev/null 2>&1 || true
wineserver -w </dev/null >/dev/null 2>&1 || true
bash "$(dirname "$0")/../../../cmake/run_wine_test.sh" "$loader" "$exe" </dev/null
