#!/usr/bin/env bash
# Builds the Windows build and runs every benchmark program under Wine, with a display of its own
# as the tests have (Quillbay's automation server creates its window); each prints its figures.
set -euo pipefail
source "$(dirname "$0")/arch.sh"
# Figures taken under i386 emulation say nothing of the programs' speed: where the kernel runs no
# 32-bit code, the benchmarks run on the 64-bit build unless QB_ARCH says otherwise.
if ((qb_i386_emulated)) && [[ -z "${QB_ARCH:-}" ]]; then export QB_ARCH=x86_64; fi
source "$(dirname "$0")/env.sh"
"$root/scripts/setup.sh"
configure_and_build_windows
trap 'stop_wine; stop_xvfb' EXIT
start_xvfb
start_wine
# The analysis benchmark compares its decoding with ffmpeg's on the same song, 40 times over in one
# process.
song="$root/tests/data/decode/tone-id3-lame.mp3"
start=$(date +%s.%N)
ffmpeg -v error -nostdin -stream_loop 39 -i "$song" -f null -
export QB_FFMPEG_DECODE_RATE=$(awk -v start="$start" -v now="$(date +%s.%N)" 'BEGIN { print 40 * 3 / (now - start) }')
shopt -s nullglob
for bench in "$win_build"/bin/bench_*.exe; do
  echo "== $(basename "$bench" .exe)"
  (cd "$win_build/bin" && "$wine_loader" "$bench" </dev/null)
done
