#!/usr/bin/env bash
# The program's main job: installs what is missing, builds what the demo needs (the shipped 32-bit
# programs, the stand-ins of the demo prefix and the drop tool, not the tests), installs the
# programs as a setup would (build/win-i686/installed) and shows Quillbay at work from there
# (scripts/demo.sh): in a demo prefix with a simulated MTP player, on the user's display or a private
# Xvfb, songs dropped onto its window travel to the player. The 32-bit programs run natively, or
# under i386 emulation where the kernel runs no 32-bit code. Each step says what it does.
# QB_DEMO=0 builds and installs only.
set -euo pipefail
# The demo runs what ships: the 32-bit programs, whatever QB_ARCH a developer set for the tests.
export QB_ARCH=i686
source "$(dirname "$0")/env.sh"
started=$SECONDS
step() { printf '== [%s, %d s] %s\n' "$(date +%H:%M:%S)" $((SECONDS - started)) "$*"; }

step "Installing missing packages (scripts/setup.sh)"
"$root/scripts/setup.sh"
step "Configuring the 32-bit Windows build in $win32_build"
configure_windows i686 "$win32_build"
demo_targets=(shipped wpdstandin QbStandinITunes QbStandinFennic QbDropFiles)
count=$(ninja -C "$win32_build" -n "${demo_targets[@]}" 2>/dev/null | grep -c '^\[' || true)
step "Building the shipped programs, the demo's stand-ins and the drop tool: $count build steps on $jobs cores"
cmake --build "$win32_build" -j "$jobs" --target "${demo_targets[@]}"
step "Installing the programs as a setup would, into $win32_build/installed"
install_windows_tree "$win32_build" "$win32_build/installed"
if [[ "${QB_DEMO:-1}" == 0 ]]; then
  step "Done (QB_DEMO=0: no demo)"
  exit 0
fi
if ((qb_i386_emulated)); then
  step "Starting the demo; this kernel runs no 32-bit code, so 32-bit Wine runs under qemu-i386 emulation"
else
  step "Starting the demo"
fi
QB_WIN_BUILD=$win32_build "$root/scripts/demo.sh" "$@"
step "Demo finished"
