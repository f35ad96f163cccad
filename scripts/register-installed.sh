#!/usr/bin/env bash
# WINEPREFIX=<prefix> register-installed.sh <installed tree> [--autostart]
# Makes, in the Wine prefix $WINEPREFIX, the registrations a setup makes for the installed tree
# (scripts/install-tree.sh): Quillbay's automation classes (Quillbay.exe -RegServer), the two
# DirectShow filters (regsvr32 Tembric.ax, Vandle.ax) and, with --autostart, what the settings
# sheet's automatic start writes: the detector's logon entry in the machine's Run key and the
# machine-wide setting "AutoExec" = 1.
set -euo pipefail
prefix=${WINEPREFIX:?name the Wine prefix to register in: WINEPREFIX=<prefix>}
source "$(dirname "$0")/env.sh"
export WINEPREFIX=$prefix
qb_enter_i386_emulation "$0" "$@"
tree=${1:?usage: register-installed.sh <installed tree> [--autostart]}
autostart=0
[[ "${2:-}" == --autostart ]] && autostart=1
[[ -f "$tree/Quillbay.exe" ]] || { echo "$tree holds no installed Quillbay.exe" >&2; exit 1; }
win() { "$wine_loader" winepath -w "$1" 2>/dev/null; }

echo "Registering in $WINEPREFIX:"
echo "  Quillbay's automation classes"
"$wine_loader" "$tree/Quillbay.exe" -RegServer </dev/null >/dev/null 2>&1 ||
  { echo "Quillbay.exe -RegServer failed" >&2; exit 1; }
for filter in Tembric.ax Vandle.ax; do
  echo "  the filter $filter"
  "$wine_loader" regsvr32 /s "$(win "$tree/$filter")" </dev/null >/dev/null 2>&1 ||
    { echo "registering $filter failed" >&2; exit 1; }
done
if ((autostart)); then
  echo "  the detector's logon entry"
  "$wine_loader" reg add 'HKLM\Software\Microsoft\Windows\CurrentVersion\Run' /v QuillbayDetector.exe \
    /t REG_SZ /d "$(win "$tree/QuillbayDetector.exe")" /f </dev/null >/dev/null 2>&1
  "$wine_loader" reg add 'HKLM\Software\Tavrel Corporation\Quillbay' /v AutoExec /t REG_DWORD /d 1 /f \
    </dev/null >/dev/null 2>&1
fi
echo "Done."
