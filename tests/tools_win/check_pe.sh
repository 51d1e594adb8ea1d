#!/usr/bin/env bash
# Every program must run from a single copied file (a self-playing backup is
# one): no MinGW runtime DLL may be imported. And each must be large-address
# aware. Usage: check_pe.sh <objdump> <exe>...
set -euo pipefail
objdump=$1
shift
status=0
for exe in "$@"; do
  headers=$("$objdump" -p "$exe")
  if grep -iE 'DLL Name: *(libgcc|libstdc|libwinpthread)' <<<"$headers"; then
    echo "FAIL $exe imports a MinGW runtime DLL"
    status=1
  fi
  if ! grep -q 'large address aware' <<<"$headers"; then
    echo "FAIL $exe is not large-address aware"
    status=1
  fi
  [ $status -eq 0 ] && echo "ok   $exe"
done
exit $status
