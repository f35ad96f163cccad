#!/usr/bin/env bash
# A podcast subscription dragged from iTunes onto the installed Quillbay.exe, in a scratch Wine
# prefix of its own: the simulated MTP player attached, the iTunes stand-in registered with a
# selection of three podcast entries (two episodes and a stream). A script client watches the run
# and holds iTunes open meanwhile, as the user has it: the run must end, and the client hear its
# End once, with the episodes and the subscription's feed list on the player and the window's
# progress gone.
#   run_itunes_podcast_drop.sh <wine loader> <shared prefix> <installed tree> <bin folder> <arch> <screenshots>
set -euo pipefail
loader=$1 shared=$2 tree=$3 bin=$4 arch=$5 shots=$6
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
here=$root/tests/installed
data=$root/tests/data

quillbay=
on_scratch_exit() { [[ -z "$quillbay" ]] || kill "$quillbay" 2>/dev/null; }
source "$root/tests/support/scratch_program_prefix.sh"
open_scratch_program_prefix "$shared" itunes-drop
mkdir -p "$shots"
rm -f "$shots"/itunes-podcast-drop-*.png

wineserver -p </dev/null >/dev/null 2>&1
QB_ARCH=$arch bash "$root/scripts/register-installed.sh" "$tree" </dev/null >/dev/null || fail "registering the installed tree"
"$loader" regsvr32 /s "$(win "$bin/wpdstandin.dll")" </dev/null >/dev/null 2>&1 || fail "registering the simulated player"
"$loader" "$bin/QbStandinITunes.exe" -RegServer </dev/null >/dev/null 2>&1 || fail "registering the iTunes stand-in"

player=$scratch/player
mkdir -p "$player/Music" "$player/Podcasts" "$player/Feeds"
cat >"$player/capability_00.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<Devices xmlns="http://www.tavrel.com/tornelle/capability"><Device>
<PlaybackCapabilities>
<Audio><Format><Extension>mp3</Extension></Format></Audio>
<Audio><Format comesfrom="rss"><Extension>mp3</Extension></Format></Audio>
<File><Format comesfrom="rss"><Extension>opml</Extension></Format></File>
</PlaybackCapabilities>
<FileSystem>
<Path content-type="sound" depth="7"><Target>\Music\</Target></Path>
<Path content-type="feedsound" depth="7"><Target>\Podcasts\</Target></Path>
<Path content-type="feeds" depth="1"><Target>\Feeds\</Target></Path>
</FileSystem>
</Device></Devices>
XML
describe_simulated_player podcasts '\\?\usb#vid_0000&pid_0001#podcast-player' 'Podcast Player' "$player"
settings='HKCU\Software\Tavrel Corporation\Quillbay'
wine_reg_add "$loader" "$settings" /v AutoUpdate /t REG_DWORD /d 0 /f
# The podcast caution has been answered for good: no question stops the run.
wine_reg_add "$loader" "$settings" /v PodcastCaution /t REG_DWORD /d 1 /f

# The iTunes library: its current selection holds what the subscription brought.
episodes=$scratch/episodes
mkdir -p "$episodes"
cp "$data/mediaprobe/tagged.mp3" "$episodes/episode1.mp3"
cp "$data/decode/tone-id3-lame.mp3" "$episodes/episode2.mp3"
tab=$'\t'
{
  echo "version${tab}7${tab}1"
  echo "selection"
  echo "file${tab}$(win "$episodes/episode1.mp3")${tab}Episode 1${tab}Tones${tab}Tones${tab}1"
  echo "url${tab}Tones on the web"
  echo "file${tab}$(win "$episodes/episode2.mp3")${tab}Episode 2${tab}Tones${tab}Tones${tab}1"
} >"$scratch/itunes-library.txt"
wine_reg_add "$loader" 'HKLM\Software\Quillbay\Standins\iTunes' /v Library /t REG_SZ \
  /d "$(win "$scratch/itunes-library.txt")" /f
cat >"$scratch/Tones.pcast" <<'XML'
<?xml version="1.0" encoding="UTF-8"?><pcast><channel>
<link rel="feed" type="application/rss+xml" href="http://example.com/tones.xml"/>
<title>Tones</title></channel></pcast>
XML

"$loader" "$tree/Quillbay.exe" </dev/null >"$scratch/quillbay.log" 2>&1 &
quillbay=$!
ready=$scratch/ready
timeout 900 "$loader" cscript //nologo "$(win "$here/scripts/run_end_client.js")" "$(win "$ready")" 30 itunes \
  </dev/null >"$scratch/client.log" 2>&1 &
client=$!
for _ in $(seq 300); do [[ -f "$ready" ]] || ! kill -0 "$client" 2>/dev/null && break; sleep 1; done
[[ -f "$ready" ]] || fail "the client did not connect: $(tr -d '\r' <"$scratch/client.log")"
# The window takes drops once it has found a player; the program names the player it found.
found=0
for _ in $(seq 150); do
  if "$loader" reg query "$settings" /v CurrentDevId </dev/null 2>/dev/null | grep -q 'podcast'; then
    found=1
    break
  fi
  sleep 2
done
((found)) || fail "Quillbay did not find the simulated player"

"$loader" "$bin/QbDropFiles.exe" --wait 120 --offer iTunesObjectList --offer iTunesObjectSpec \
  --shot "$(win "$shots/itunes-podcast-drop-1-dropped.png")" "$(win "$scratch/Tones.pcast")" </dev/null ||
  fail "the drop was not taken (QbDropFiles exited with $?)"
wait "$client" || true
sleep 2
import -display "$DISPLAY" -window root "$shots/itunes-podcast-drop-2-ended.png" 2>/dev/null ||
  echo "the screen could not be photographed" >&2
last=$(tr -d '\r' <"$scratch/client.log" | tail -n 1)
echo "client: $last"
[[ "$last" == ended* ]] || fail "the client ended with: $last"
read -r _ ends _ count <<<"$last"
((ends == 1)) || fail "the run told its End $ends times"
# Four announced: the subscription and the selection's three entries; the episodes and the feed
# list went to the player, the stream was done without a file.
[[ "$count" == "4|4" ]] || fail "the run ended at file count $count, not 4|4"
mapfile -t received < <(find "$player" -type f -name 'data*.dat' | sort)
((${#received[@]} == 3)) || fail "${#received[@]} files reached the player, expected 3: ${received[*]}"
for episode in "$episodes/episode1.mp3" "$episodes/episode2.mp3"; do
  found=0
  for file in "${received[@]}"; do cmp -s "$episode" "$file" && found=1; done
  ((found == 1)) || fail "$episode did not reach the player unchanged"
done
grep -l 'xmlUrl="http://example.com/tones.xml"' "${received[@]}" >/dev/null || fail "the feed list did not reach the player"
echo "the iTunes podcast drop ended its run once, with both episodes and the feed list on the player"
