#!/usr/bin/env bash
# check_xp_imports.sh <C compiler> <objdump> <import library folder> <folder or binary>...
# Fails when a program or module imports a function that Windows XP lacks. The list of such
# functions is what the platform headers declare for a later Windows (_WIN32_WINNT 0x0A00) but not
# for XP (0x0501), limited to the exports of kernel32, advapi32, user32, shell32, ole32 and shlwapi
# as their import libraries name them. A folder is searched for .exe, .dll and .ax files.
#   QB_XP_IMPORTS_LIST=1 prints the list instead.
set -euo pipefail
compiler=$1 objdump=$2 libs=$3
shift 3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cat >"$work/headers.c" <<'EOF'
#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>
#include <shlwapi.h>
#include <objbase.h>
#include <ole2.h>
EOF
# -aux-info writes one prototype a line for every function the headers declare.
declared() {
  "$compiler" -DUNICODE -D_UNICODE -D_WIN32_WINNT="$1" -DWINVER="$1" -fsyntax-only \
    -aux-info "$work/aux-$1.txt" "$work/headers.c"
  sed -E 's|^/\*[^*]*\*/ *||' "$work/aux-$1.txt" | grep -oE '[A-Za-z_][A-Za-z0-9_]* \(' | sed 's/ ($//' |
    sort -u >"$work/declared-$1.txt"
}
declared 0x0501
declared 0x0A00
comm -13 "$work/declared-0x0501.txt" "$work/declared-0x0A00.txt" >"$work/later.txt"
[[ -s "$work/later.txt" ]] || { echo "no later functions found in the headers: the check cannot work" >&2; exit 2; }

: >"$work/missing.txt"
for dll in kernel32 advapi32 user32 shell32 ole32 shlwapi; do
  library=$libs/lib$dll.a
  [[ -f "$library" ]] || { echo "import library missing: $library" >&2; exit 2; }
  # Import symbols are __imp__Name@N (32-bit) or __imp_Name (64-bit).
  "${objdump%objdump}nm" "$library" 2>/dev/null | sed -nE 's/.* I __imp__?([A-Za-z0-9_]+).*/\1/p' | sort -u |
    comm -12 "$work/later.txt" - | sed "s/^/$dll.dll /" >>"$work/missing.txt"
done
if [[ "${QB_XP_IMPORTS_LIST:-0}" == 1 ]]; then
  cat "$work/missing.txt"
  exit 0
fi
[[ $(wc -l <"$work/missing.txt") -gt 100 ]] || { echo "too few later functions found: the check cannot work" >&2; exit 2; }

binaries=()
for item in "$@"; do
  if [[ -d "$item" ]]; then
    while IFS= read -r -d '' file; do binaries+=("$file"); done \
      < <(find "$item" -type f \( -iname '*.exe' -o -iname '*.dll' -o -iname '*.ax' \) -print0 | sort -z)
  else
    binaries+=("$item")
  fi
done
((${#binaries[@]})) || { echo "no programs or modules to check" >&2; exit 2; }

status=0
for binary in "${binaries[@]}"; do
  # objdump -p lists each imported module ("DLL Name: KERNEL32.dll") and below it one line per
  # function: address, hint, name.
  imports=$("$objdump" -p "$binary" | awk '
    /DLL Name:/ { dll = tolower($3); next }
    /^$/ { dll = "" }
    dll != "" && NF == 3 && $1 ~ /^[0-9a-f]+$/ && $2 ~ /^[0-9]+$/ { print dll, $3 }')
  found=$(grep -Fxf "$work/missing.txt" <<<"$imports" || true)
  if [[ -n "$found" ]]; then
    echo "$binary imports functions Windows XP lacks:"
    sed 's/^/  /' <<<"$found"
    status=1
  else
    echo "$binary: $(grep -c . <<<"$imports" || true) imports, none later than XP"
  fi
done
exit $status
