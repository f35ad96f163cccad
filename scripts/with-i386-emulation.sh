#!/usr/bin/env bash
# with-i386-emulation.sh <command> [arguments...]
# Runs a command where i386 Linux programs (32-bit Wine) run under qemu-i386: in a private user and
# mount namespace whose own binfmt_misc hands i386 programs to qemu-i386; nothing is registered for
# the machine. The namespace's handler comes before the kernel's own, so this also emulates on a
# kernel that runs 32-bit code (QB_FORCE_I386_EMULATION in arch.sh). The scripts call it only where
# arch.sh asks for emulation.
set -euo pipefail
if [[ "${QB_I386_EMULATION:-}" == inside ]]; then exec "$@"; fi
qemu=${QB_QEMU_I386:-/usr/bin/qemu-i386}
# The ELF header of an i386 executable or shared object, and the mask qemu's own tools use for it.
magic='\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00'
mask='\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff'
export QB_I386_EMULATION=inside QB_I386_RULE=":qb-i386:M::$magic:$mask:$qemu:F"
exec unshare --user --map-root-user --mount --fork -- bash -c '
  set -e
  mount -t binfmt_misc binfmt_misc /proc/sys/fs/binfmt_misc
  printf "%s" "$QB_I386_RULE" >/proc/sys/fs/binfmt_misc/register
  exec "$@"' with-i386-emulation "$@"
