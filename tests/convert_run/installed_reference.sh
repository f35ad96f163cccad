#!/usr/bin/env bash
# The AC-3 reference check with what a setup installs: the installed tree's Calib.dat and Tembric.ax
# lie beside the converter, and Wine's own filters decode the reference into the silence detector.
# The movie's AC-3 comes from the stand-in splitter and decoder (Wine's GStreamer splitter decodes
# real AC-3 inside itself, so a conversion graph under Wine never carries AC-3 otherwise).
# Usage: installed_reference.sh <folder of the built programs> <installed tree>
set -euo pipefail
bin=$(cd "$1" && pwd)
tree=$(cd "$2" && pwd)
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
source "$root/scripts/env.sh"
if [[ -z "${DISPLAY:-}" ]]; then
  exec xvfb-run -a bash "${BASH_SOURCE[0]}" "$@"
fi

source "$root/tests/convert_run/conversion_folder.sh"

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

[[ -s "$tree/Calib.dat" ]] || fail "the installed tree holds no Calib.dat"
make_conversion_folder movie_convert_runner.exe || fail "registering the Windows Media stand-in"
cp "$tree/Tembric.ax" "$work/app/"
{ ac3_header 176400; sine_pcm 1; } >"$work/ac3.qbm"
# Two seconds of silence that Wine's filters decode to exact zeros (its AC-3 path turns silence
# into the low-level noise of its float-to-integer conversion, which no longer reads as silent).
ffmpeg -v error -y -f lavfi -i "anullsrc=r=48000:cl=stereo" -t 2 -c:a pcm_s16le -f avi "$work/silent.dat"

# check <name> <reference file> <result> <signal> <detector verdict>: runs the check with that
# reference as Calib.dat and prints the runner's report.
check() {
  local name=$1 reference=$2 result=$3 signal=$4 verdict=$5
  cp "$reference" "$work/app/Calib.dat"
  local log
  log=$(cd "$work/app" && HOME="$work/home" timeout 300 "$wine_loader" movie_convert_runner.exe \
    "$(win "$work/ac3.qbm")" "$(win "$work/unused.wmv")" 320 240 --reference 20000 </dev/null 2>/dev/null | tr -d '\r') || true
  echo "--- $name"
  echo "$log"
  value() { sed -n "s/^$1 //p" <<<"$log" | tail -1; }
  [[ "$(value reference_result)" == "$result" ]] || fail "$name: result $(value reference_result), not $result"
  [[ "$(value tested)" == 1 && "$(value signal)" == "$signal" ]] ||
    fail "$name: tested $(value tested), signal $(value signal), not $signal"
  local detector
  detector=$(value detector)
  [[ "${detector%% *}" == "$verdict" ]] || fail "$name: the detector said '$detector', not $verdict"
  bytes=${detector##* after }
  bytes=${bytes%% *}
}

# The shipped reference decodes to a signal: the detector meets a non-zero value.
check installed "$tree/Calib.dat" 0x00000000 1 0x80004005
# Silence fails AC-3 movies, decided on at least half a second of decoded zeros (88,200 bytes).
check silent "$work/silent.dat" 0x80004005 0 0x00000000
[[ "$bytes" =~ ^[0-9]+$ ]] && ((bytes >= 88200)) || fail "silent: decided after $bytes bytes"

if ((failures)); then
  echo "installed AC-3 reference: $failures failures"
  exit 1
fi
echo "installed AC-3 reference: all checks passed"
