#!/usr/bin/env bash
# A sync through Quillbay.exe itself, in a scratch Wine prefix of its own with the simulated MTP
# player attached (the stand-in registered, the player described in the registry). A script client
# chooses two of three source folders as the player's own music list and starts a sync: the songs
# of those two folders, and only those, must reach the player. A second start of the program and
# a second sync must send nothing new.
#   run_program_sync.sh <wine loader> <shared prefix> <folder of the built programs>
set -euo pipefail
loader=$1 shared=$2 bin=$(cd "$3" && pwd)
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
data=$here/../../data

source "$here/../../support/scratch_program_prefix.sh"
open_scratch_program_prefix "$shared" program-sync

# Three source folders of different songs; the sync takes A and B.
sources=$scratch/sources
mkdir -p "$sources/A/Disc" "$sources/B" "$sources/C"
cp "$data/mediaprobe/tagged.mp3" "$sources/A/first.mp3"
cp "$data/tags/itunes10.mp3" "$sources/A/Disc/second.mp3"
cp "$data/decode/tone-id3-lame.mp3" "$sources/B/third.mp3"
cp "$data/mediaprobe/plain.mp3" "$sources/C/left-out.mp3"

player=$scratch/player
mkdir -p "$player/Music"
cat >"$player/capability_00.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<Devices xmlns="http://www.tavrel.com/tornelle/capability"><Device>
<PlaybackCapabilities><Audio><Format><Extension>mp3</Extension></Format></Audio></PlaybackCapabilities>
<FileSystem><Path content-type="sound" depth="7"><Target>\Music\</Target></Path></FileSystem>
</Device></Devices>
XML

wine_reg_add "$loader" 'HKCU\Software\Tavrel Corporation\Quillbay' /v AutoUpdate /t REG_DWORD /d 0 /f
"$loader" regsvr32 /s "$(win "$bin/wpdstandin.dll")" </dev/null >/dev/null 2>&1 || fail "registering the simulated player"
describe_simulated_player sync '\\?\usb#vid_0000&pid_0001#sync-player' 'Sync Player' "$player"
"$loader" "$bin/Quillbay.exe" -RegServer </dev/null >/dev/null 2>&1 || fail "-RegServer exited with $?"
# This build's program only, by its Windows path: other builds may run theirs meanwhile.
program_pattern=$(win "$bin/Quillbay.exe" | sed 's/[][\\.*^$+?(){}|]/\\&/g')

# player_files: the data files the simulated player keeps for what it received. The player keeps
# them, and what they stand for, from one start of the program to the next, and never reuses a
# file's name: a song sent again shows as a new file.
player_files() { find "$player" -type f -name 'data*.dat' | sort; }
run_client() {
  local log=$scratch/client$1.log
  shift
  timeout 600 "$loader" cscript //nologo "$(win "$here/scripts/sync_client.js")" "$@" </dev/null >"$log" 2>&1 || true
  tr -d '\r' <"$log"
  last=$(tr -d '\r' <"$log" | tail -n 1)
  [[ "$last" == synced* ]] || fail "the client ended with: $last"
  # The program ends after its client; the next start must find it gone.
  for _ in $(seq 120); do pgrep -f "$program_pattern" >/dev/null || break; sleep 1; done
}

run_client 1 "$(win "$sources/A")" "$(win "$sources/B")"
mapfile -t received < <(player_files)
((${#received[@]} == 3)) || fail "${#received[@]} files reached the player, expected 3: ${received[*]}"
# Each song of A and B arrived as it was; the song of C did not.
for song in "$sources/A/first.mp3" "$sources/A/Disc/second.mp3" "$sources/B/third.mp3" "$sources/C/left-out.mp3"; do
  found=0
  for file in "${received[@]}"; do cmp -s "$song" "$file" && found=1; done
  if [[ "$song" == */C/* ]]; then
    ((found == 0)) || fail "$song of the folder left out reached the player"
  else
    ((found == 1)) || fail "$song did not reach the player unchanged"
  fi
done

run_client 2
mapfile -t again < <(player_files)
[[ "${again[*]}" == "${received[*]}" ]] || fail "the second sync sent files again: ${again[*]}"
"$loader" "$bin/Quillbay.exe" -UnregServer </dev/null >/dev/null 2>&1 || true
echo "the sync sent the 3 songs of the 2 chosen folders; the second sync sent nothing"
