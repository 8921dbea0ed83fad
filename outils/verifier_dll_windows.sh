#!/usr/bin/env bash
# A Windows program of ours must start on a bare Windows: it may import only DLLs that
# every Windows has. Prints the subsystem and the imported DLLs of each program given,
# and fails on any other DLL.
set -euo pipefail
systeme='^(kernel32|user32|gdi32|advapi32|shell32|ole32|oleaut32|ws2_32|bcrypt|crypt32|msvcrt|shlwapi|comctl32|uxtheme|dwmapi|shcore|version|iphlpapi|api-ms-win-[a-z0-9-]+)\.dll$'
echec=0
for programme in "$@"; do
  entete=$(x86_64-w64-mingw32-objdump -p "$programme")
  sousSysteme=$(grep -m1 '^Subsystem' <<<"$entete" | sed -E 's/^Subsystem[[:space:]]+//')
  dlls=$(grep 'DLL Name:' <<<"$entete" | awk '{print $3}' | sort -u)
  echo "$programme : sous-système $sousSysteme ; DLL importées : $(tr '\n' ' ' <<<"$dlls")"
  while IFS= read -r dll; do
    [ -z "$dll" ] && continue
    if ! grep -qiE "$systeme" <<<"$dll"; then
      echo "$programme importe $dll, qui n'est pas une DLL du système" >&2
      echec=1
    fi
  done <<<"$dlls"
done
exit $echec
