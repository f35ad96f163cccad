#!/usr/bin/env bash
# Runs the dialog tests' Japanese pictures in a scratch Wine prefix whose Tahoma takes the glyphs it
# lacks from a Japanese font (fonts-ipafont-gothic). The link stays out of the shared prefix: that
# font draws the backslash as a yen sign, which every other picture must show as a backslash.
# With a locale (ja_JP.UTF-8) the test program runs in it: the system's locale, code page and
# language are then Japanese, as on a Japanese system, and no longer only the test thread's.
#   run_japanese_pictures.sh <wine loader> <shared prefix> <test program> <test filter> [locale]
set -euo pipefail
loader=$1 shared=$2 exe=$3 filter=$4 locale=${5:-}

# Beside the shared prefix, on the same file system, so its system files can be hard-linked.
scratch=$(mktemp -d "$(dirname "$shared")/japanese.XXXXXX")
prefix=$scratch/prefix
trap 'WINEPREFIX=$prefix wineserver -k </dev/null >/dev/null 2>&1 || true; end_private_display; rm -rf "$scratch"' EXIT
source "$(dirname "$0")/../../../cmake/scratch_wine_prefix.sh"
make_scratch_prefix "$shared" "$prefix"
use_private_display

export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
wine_reg_add "$loader" 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontLink\SystemLink' \
  /v Tahoma /t REG_MULTI_SZ /d 'ipagp.ttf,IPAPGothic' /f
# Fonts and their links are read as a process starts; the prefix's own processes start afresh.
wineserver -k </dev/null >/dev/null 2>&1 || true
wineserver -w </dev/null >/dev/null 2>&1 || true
# The link is written in the prefix's own locale; Wine takes the new locale at the program's start.
[[ -n "$locale" ]] && export LANG=$locale LC_ALL=$locale
"$loader" "$exe" --gtest_filter="$filter" </dev/null
