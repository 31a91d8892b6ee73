#!/usr/bin/env bash
# Fails when a Windows program imports a DLL the system does not ship (the
# C++ runtime, threads, zlib): every program must run as one file.
#   system-dlls-only.sh OBJDUMP PROGRAM.exe...
set -euo pipefail
objdump=$1
shift
status=0
for program in "$@"; do
  while read -r dll; do
    case "${dll,,}" in
      kernel32.dll | user32.dll | gdi32.dll | version.dll | comdlg32.dll | shell32.dll | ole32.dll | advapi32.dll | \
        msvcrt.dll | comctl32.dll | uxtheme.dll | dwmapi.dll | shlwapi.dll) ;;
      *) echo "$(basename "$program") needs $dll" >&2; status=1 ;;
    esac
  done < <("$objdump" -p "$program" | sed -n 's/^[[:space:]]*DLL Name: //p')
done
exit "$status"
