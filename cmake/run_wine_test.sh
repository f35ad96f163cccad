#!/usr/bin/env bash
# Runs one Windows test program under Wine.
# - Wine's X11 driver ends a process at an X protocol error it does not expect ("X Error of failed
#   request"); on the tests' busy shared display that now and then ends a window test through no
#   fault of the program. Such a run is repeated, at most twice, and says so.
# - Under i386 emulation a Wine process now and then hangs in its own exit, or is killed there by
#   the Wine server, after the test program has printed googletest's closing lines. There those
#   lines decide: a program still running a minute after them is ended, and says so.
# - Wine's GStreamer-based parsers (AVI, WAV, MPEG audio) now and then never stop when their graph
#   is stopped just as a stream reaches its end: the stream thread misses the one wake-up the stop
#   sends it. A test program whose graphs meet that names a stall limit in QB_TEST_STALL_SECONDS
#   (grown by QB_TEST_TIME_SCALE): when it prints nothing for that long before its closing lines,
#   it is ended and run once more, and says so. A second stall stands.
# Every other failure stands.
#   run_wine_test.sh <wine loader> <program> [arguments]
output=$(mktemp)
errors=$(mktemp)
trap 'rm -f "$output" "$errors"' EXIT
emulated=0
[[ "${QB_I386_EMULATION:-}" == inside ]] && emulated=1
# How long a program may take to end after its closing lines, under emulation.
exit_grace_seconds=60
stall_seconds=$((${QB_TEST_STALL_SECONDS:-0} * ${QB_TEST_TIME_SCALE:-1}))

# 0 when googletest's closing lines say every test passed, 1 when they name a failure, 2 when the
# program has not printed them.
verdict() {
  grep -q '^\[==========\] .* ran\.' "$output" || return 2
  grep -q '^\[  FAILED  \]' "$output" && return 1
  grep -q '^\[  PASSED  \]' "$output" && return 0
  return 2
}

run() {
  : >"$output"
  : >"$errors"
  "$@" >"$output" 2>"$errors" </dev/null &
  local program=$!
  tail -n +1 -f --pid="$program" "$output" &
  local out_tail=$!
  tail -n +1 -f --pid="$program" "$errors" >&2 &
  local err_tail=$!
  local since_verdict=0 ended_by_us=0 silent=0 printed=0 size
  stalled=0
  while kill -0 "$program" 2>/dev/null; do
    sleep 1
    size=$(stat -c %s "$output")
    if ((size == printed)); then silent=$((silent + 1)); else silent=0 printed=$size; fi
    if ((stall_seconds > 0 && silent >= stall_seconds)); then
      verdict
      if (($? == 2)); then
        kill -KILL "$program" 2>/dev/null
        stalled=1
        break
      fi
    fi
    if ((emulated)); then
      verdict
      if (($? != 2)); then
        since_verdict=$((since_verdict + 1))
        if ((since_verdict >= exit_grace_seconds)); then
          echo "The program printed its results but had not ended after ${exit_grace_seconds} s; ended it" >&2
          kill -KILL "$program" 2>/dev/null
          ended_by_us=1
          break
        fi
      fi
    fi
  done
  wait "$program"
  status=$?
  wait "$out_tail" "$err_tail" 2>/dev/null
  if ((emulated && status != 0)); then
    verdict
    local said=$?
    if ((said == 0)) && { ((ended_by_us)) || ((status == 137)); }; then
      ((ended_by_us)) || echo "Wine killed the program in its exit after all its tests passed" >&2
      status=0
    fi
  fi
}

run "$@"
if ((stalled)); then
  echo "The program printed nothing for ${stall_seconds} s; ended it and running it once more" >&2
  run "$@"
  ((stalled)) && echo "The program stalled again: printed nothing for ${stall_seconds} s" >&2
fi
for rerun in 1 2; do
  ((status != 0)) && grep -q "X Error of failed request" "$errors" || break
  echo "Wine ended the program at an X error; running it again ($rerun of 2)" >&2
  run "$@"
done
exit $status
