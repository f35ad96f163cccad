# Sourced by the scripts that run whole programs in a scratch Wine prefix of their own, beside the
# shared one, with a display of their own; both go at the script's exit.
#   open_scratch_program_prefix <shared prefix> <name>   sets scratch, prefix and WINEPREFIX
#   describe_simulated_player <key> <device id> <friendly name> <folder>
# fail and win need $loader, the Wine loader. A script with more to end at exit (a program it
# started) defines on_scratch_exit, which runs before the prefix's wineserver is ended.
source "$(dirname "${BASH_SOURCE[0]}")/../../cmake/scratch_wine_prefix.sh"

fail() {
  echo "FAILED: $*" >&2
  exit 1
}
win() { "$loader" winepath -w "$1" 2>/dev/null; }

close_scratch_program_prefix() {
  if declare -F on_scratch_exit >/dev/null; then on_scratch_exit || true; fi
  WINEPREFIX=$prefix wineserver -k </dev/null >/dev/null 2>&1 || true
  end_private_display
  rm -rf "$scratch"
}

open_scratch_program_prefix() {
  # On the shared prefix's file system, so that its system files can be hard-linked.
  scratch=$(mktemp -d "$(dirname "$1")/$2.XXXXXX")
  prefix=$scratch/prefix
  trap close_scratch_program_prefix EXIT
  make_scratch_prefix "$1" "$prefix"
  use_private_display
  export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d"
}

# The simulated MTP player (wpdstandin.dll, registered by the caller) attaches at its next load a
# player described under this key, whose contents lie in the folder.
describe_simulated_player() {
  local key="HKLM\\Software\\Quillbay\\Standins\\WpdPlayers\\$1"
  wine_reg_add "$loader" "$key" /v DeviceId /t REG_SZ /d "$2" /f
  wine_reg_add "$loader" "$key" /v FriendlyName /t REG_SZ /d "$3" /f
  wine_reg_add "$loader" "$key" /v Folder /t REG_SZ /d "$(win "$4")" /f
}
