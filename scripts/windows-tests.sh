#!/usr/bin/env bash
# windows-tests.sh <summary file> [ctest arguments...]
# Runs the Windows build's tests under Wine on a private Xvfb (inside the i386 emulation's namespace
# where 32-bit Wine needs it) and appends ctest's summary line to the summary file.
# The time-outs grow where the tests run slowly (qb_test_time_scale in env.sh), and the whole run
# stops QB_TEST_MINUTES (default 50) after it starts: a test still running then fails and no
# further test starts, so a hang costs at most that, however far its own time-out has grown.
set -euo pipefail
source "$(dirname "$0")/env.sh"
qb_enter_i386_emulation "$0" "$@"
summaries=$1
budget_minutes=${QB_TEST_MINUTES:-50}

scale=$(qb_test_time_scale)
export QB_TEST_TIME_SCALE=$scale
if ! grep -qx "QB_TEST_TIME_SCALE:STRING=$scale" "$win_build/CMakeCache.txt"; then
  cmake -DQB_TEST_TIME_SCALE="$scale" "$win_build" >/dev/null
fi
echo "Time-outs and hang catchers at $scale times their idle length; the tests stop after $budget_minutes minutes"

trap 'stop_wine; stop_xvfb' EXIT
start_xvfb
start_wine
log=$(mktemp)
status=0
stop_time=$(date -d "+$budget_minutes minutes" +%H:%M:%S)
(cd "$win_build" && ctest -j "$jobs" --output-on-failure --stop-time "$stop_time" "${@:2}") 2>&1 | tee "$log" ||
  status=1
summary=$(grep -E 'tests passed, [0-9]+ tests failed out of' "$log") || status=1
# ctest counts only the tests it started: the ones the stop left out count as failed.
if [[ -n "$summary" ]] && grep -q 'The stop time has been passed' "$log"; then
  status=1
  total=$(cd "$win_build" && ctest -N "${@:2}" | sed -nE 's/^Total Tests: ([0-9]+)$/\1/p')
  ran=$(sed -E 's/.* out of ([0-9]+).*/\1/' <<<"$summary")
  failed=$(sed -E 's/.* ([0-9]+) tests failed.*/\1/' <<<"$summary")
  echo "The tests stopped after $budget_minutes minutes: $((total - ran)) of $total did not run"
  summary="$((100 * (ran - failed) / total))% tests passed, $((failed + total - ran)) tests failed out of $total"
fi
if [[ -n "$summary" ]]; then echo "$summary" >>"$summaries"; fi
rm -f "$log"
exit $status
