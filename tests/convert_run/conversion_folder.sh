# Sourced by the scripts that run a movie conversion end to end in Wine (needs $bin, the folder of
# the built programs, and scripts/env.sh sourced). make_conversion_folder puts the given programs in
# a program folder of their own ($work/app) beside the program's filters and the Windows Media
# stand-in (placed as wmvcore.dll, its ASF writer registered until the script exits), and gives
# the platform's sound renderers the ALSA null device ($work/home as HOME).
work=$(mktemp -d)
# A Unix path as Wine's Z: drive names it.
win() { local path=${1//\//\\}; echo "Z:$path"; }
registered=0
remove_conversion_folder() {
  if ((registered)); then
    "$wine_loader" regsvr32 /s /u "$(win "$work/app/wmvcore.dll")" </dev/null >/dev/null 2>&1 || true
  fi
  rm -rf "$work"
}
trap remove_conversion_folder EXIT

# make_conversion_folder <file in $bin>...: fails when the stand-in's registration fails. The
# program's filters come from $filters when it is set (an installed tree), else from $bin.
make_conversion_folder() {
  mkdir -p "$work/app" "$work/home"
  local file
  for file in "$@"; do cp "$bin/$file" "$work/app/"; done
  for file in Vandle.ax Tembric.ax; do cp "${filters:-$bin}/$file" "$work/app/"; done
  cp "$bin/QbStandinWindowsMedia.dll" "$work/app/wmvcore.dll"
  printf 'pcm.!default { type null }\n' >"$work/home/.asoundrc"
  registered=1
  "$wine_loader" regsvr32 /s "$(win "$work/app/wmvcore.dll")" </dev/null >/dev/null 2>&1
}

le32() {  # 32-bit little-endian fields
  local field
  for field in "$@"; do
    printf "$(printf '\\x%02x\\x%02x\\x%02x\\x%02x' $((field & 255)) $((field >> 8 & 255)) $((field >> 16 & 255)) $((field >> 24)))"
  done
}
# The stand-ins' AC-3 format: "QBA3", channels, sample rate, bits, data bytes, pause between
# samples in ms, then the data (stereo 16-bit 44.1 kHz here: 176,400 bytes a second).
ac3_header() { printf 'QBA3'; le32 2 44100 16 "$1" "${2:-0}"; }
sine_pcm() { ffmpeg -v error -f lavfi -i "sine=frequency=440:sample_rate=44100" -t "$1" -ac 2 -f s16le -; }
# make_ac3_movie <file>: a movie with AC-3 sound, which only the stand-in AC-3 splitter reads: one
# second of a tone, followed by ten pictures in the raw movie format.
make_ac3_movie() {
  {
    ac3_header 176400
    sine_pcm 1
    printf 'QBY2'
    le32 320 240 10
    ffmpeg -v error -f lavfi -i "testsrc2=size=320x240:rate=10" -t 1 -pix_fmt yuyv422 -f rawvideo -
  } >"$1"
}
# make_silent_reference <file>: a reference whose sound Wine's own filters decode to exact zeros.
# (Wine's AC-3 path turns silence into the low-level noise of its float-to-integer conversion,
# which no longer reads as silent.)
make_silent_reference() {
  ffmpeg -v error -y -f lavfi -i "anullsrc=r=48000:cl=stereo" -t 2 -c:a pcm_s16le -f avi "$1"
}
