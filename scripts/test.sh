#!/usr/bin/env bash
# Installs what is missing, builds and runs every test: the 32-bit Windows build under Wine (and
# Xvfb; under i386 emulation where the kernel runs no 32-bit code), the native build with
# sanitizers, then each fuzzer for a bounded time.
set -euo pipefail
source "$(dirname "$0")/env.sh"
"$root/scripts/setup.sh"

build_shipped_windows
configure_and_build_windows
configure_and_build_native

summaries=$(mktemp)
status=0
if ((qb_i386_emulated)); then
  echo "== Windows build, under 32-bit Wine in i386 emulation (this kernel runs no 32-bit code)"
else
  echo "== Windows build ($qb_arch), under Wine"
fi
"$root/scripts/windows-tests.sh" "$summaries" || status=1
echo "== Native build, with AddressSanitizer and UBSan"
log=$(mktemp)
(cd "$native_build" && ctest -j "$jobs" --output-on-failure) 2>&1 | tee "$log" || status=1
grep -E 'tests passed, [0-9]+ tests failed out of' "$log" >>"$summaries" || grep -q 'No tests were found' "$log" ||
  status=1
rm -f "$log"
echo "== Fuzzers"
"$root/scripts/fuzz.sh" || status=1

# One closing line for both test runs, named after the Windows build whose tests ran and how.
passed=0 failed=0
while read -r line; do
  total=$(sed -E 's/.* out of ([0-9]+).*/\1/' <<<"$line")
  bad=$(sed -E 's/.* ([0-9]+) tests failed.*/\1/' <<<"$line")
  passed=$((passed + total - bad))
  failed=$((failed + bad))
done <"$summaries"
rm -f "$summaries"
name=win-$qb_arch
if [[ "$qb_arch" == i686 ]]; then
  if ((qb_i386_emulated)); then
    echo "The tests ran on the shipped 32-bit Windows build, under i386 emulation (qemu-user)."
    name=win-i686-emulated
  else
    echo "The tests ran on the shipped 32-bit Windows build, natively."
  fi
else
  echo "The tests ran on the 64-bit Windows build; the shipped 32-bit build was compiled and linked."
fi
echo "$name: $passed passed, $failed failed"
exit $status
