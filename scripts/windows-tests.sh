#!/usr/bin/env bash
# windows-tests.sh <summary file> [ctest arguments...]
# Runs the Windows build's tests under Wine on a private Xvfb (inside the i386 emulation's namespace
# where 32-bit Wine needs it) and appends ctest's summary line to the summary file.
set -euo pipefail
source "$(dirname "$0")/env.sh"
qb_enter_i386_emulation "$0" "$@"
summaries=$1
trap 'stop_wine; stop_xvfb' EXIT
start_xvfb
start_wine
log=$(mktemp)
status=0
(cd "$win_build" && ctest -j "$jobs" --output-on-failure "${@:2}") 2>&1 | tee "$log" || status=1
grep -E 'tests passed, [0-9]+ tests failed out of' "$log" >>"$summaries" || status=1
rm -f "$log"
exit $status
