# Sourced: sets qb_arch to the Windows target whose tests run here, and qb_i386_emulated to 1 where
# 32-bit Linux programs (32-bit Wine) run only under user-mode emulation.
#
# The programs ship as 32-bit Windows programs, run here by 32-bit Wine. Some kernels are booted
# without 32-bit support (ia32_emulation=off): there 32-bit Wine runs under qemu-i386, registered
# for i386 programs inside a private namespace only (scripts/with-i386-emulation.sh).
# QB_FORCE_I386_EMULATION=1 runs 32-bit Wine under qemu-i386 on a kernel that runs it natively too,
# for a developer who wants to see the tests as such a machine runs them.
# QB_ARCH=x86_64 builds and tests the same sources as 64-bit Windows programs under 64-bit Wine
# instead, for a developer who wants the faster run.
qb_kernel_runs_i386() {
  # A 96-byte i386 Linux program that exits with 7.
  local probe code=0
  probe=$(mktemp)
  base64 -d >"$probe" <<<'f0VMRgEBAQAAAAAAAAAAAAIAAwABAAAAVIAECDQAAAAAAAAAAAAAADQAIAABAAAAAAAAAAEAAAAAAAAAAIAECACABAhgAAAAYAAAAAUAAAAAEAAAuAEAAAC7BwAAAM2A'
  chmod +x "$probe"
  "$probe" 2>/dev/null || code=$?
  rm -f "$probe"
  [[ $code -eq 7 ]]
}
qb_arch=${QB_ARCH:-i686}
qb_i386_emulated=0
# Inside the emulation's namespace the probe would pass through qemu: ask only outside it.
if [[ "$qb_arch" == i686 && "${QB_I386_EMULATION:-}" != inside ]] &&
  { [[ "${QB_FORCE_I386_EMULATION:-0}" == 1 ]] || ! qb_kernel_runs_i386; }; then
  qb_i386_emulated=1
fi
if [[ "${QB_I386_EMULATION:-}" == inside ]]; then qb_i386_emulated=1; fi
