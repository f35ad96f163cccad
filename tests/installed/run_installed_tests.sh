#!/usr/bin/env bash
# run_installed_tests.sh <wine loader> <shared prefix> <installed tree> <bin folder> <arch> <tests exe>
# Runs the whole-program tests in a scratch Wine prefix of their own (the tests write the machine's
# Run key, the UI mode file and player presets, which the shared prefix's tests must not see): a
# setup's registrations of the installed tree first (scripts/register-installed.sh), then the
# stand-ins from the build's bin/ (the simulated MTP player, the update components, the analysis
# engine, the iTunes server), which are never part of the installed tree.
set -euo pipefail
loader=$1 shared=$2 tree=$3 bin=$4 arch=$5 exe=$6
root=$(cd "$(dirname "$0")/../.." && pwd)

# Beside the shared prefix, on the same file system, so its system files can be hard-linked.
scratch=$(mktemp -d "$(dirname "$shared")/installed.XXXXXX")
prefix=$scratch/prefix
trap 'WINEPREFIX=$prefix wineserver -k </dev/null >/dev/null 2>&1 || true; end_private_display; rm -rf "$scratch"' EXIT
source "$root/cmake/scratch_wine_prefix.sh"
make_scratch_prefix "$shared" "$prefix"
use_private_display

export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d"
wineserver -p </dev/null >/dev/null 2>&1
QB_ARCH=$arch bash "$root/scripts/register-installed.sh" "$tree" </dev/null
win() { "$loader" winepath -w "$1" 2>/dev/null; }
for standin in wpdstandin.dll QbStandinFennic.dll QbStandinAnalysis.dll; do
  "$loader" regsvr32 /s "$(win "$bin/$standin")" </dev/null >/dev/null 2>&1 ||
    { echo "registering $standin failed" >&2; exit 1; }
done
"$loader" "$bin/QbStandinITunes.exe" -RegServer </dev/null >/dev/null 2>&1 ||
  { echo "registering the iTunes stand-in failed" >&2; exit 1; }
QB_INSTALLED_TREE=$(win "$tree") QB_INSTALLED_TEST_SCRIPTS=$(win "$root/tests/installed/scripts") QB_TEST_SOURCES=$(win "$root/tests") \
  "$loader" "$exe" </dev/null
