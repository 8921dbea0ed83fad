#!/usr/bin/env bash
# Operating-system and window-toolkit headers belong to host/plateforme/ and
# host/fenetre/ only (tests, fuzz targets and the bench server aside): names every
# other host file that includes one, with the line and the header.
set -euo pipefail
cd "$(dirname "$0")/.."
systeme='unistd\.h|fcntl\.h|sys/[^>"]*|arpa/[^>"]*|netinet/[^>"]*|net/[^>"]*|netdb\.h|ifaddrs\.h|poll\.h|pthread\.h|spawn\.h|signal\.h|dirent\.h|dlfcn\.h|termios\.h|windows\.h|winsock2\.h|ws2tcpip\.h|mswsock\.h|mstcpip\.h|bcrypt\.h|wincrypt\.h|shellapi\.h|shlobj\.h|knownfolders\.h|objbase\.h|combaseapi\.h|unknwn\.h|winreg\.h|io\.h|direct\.h|process\.h|openssl/[^>"]*'
fenetres='gtk/[^>"]*|gdk/[^>"]*|gdk-pixbuf/[^>"]*|webkit2/[^>"]*|jsc/[^>"]*|glib[^>"]*|gio/[^>"]*|libsoup[^>"]*'
echec=0
while IFS= read -r fichier; do
  while IFS= read -r trouve; do
    echo "$fichier:${trouve%%:*}: ${trouve#*:} : en-tête du système hors de host/plateforme et host/fenetre" >&2
    echec=1
  done < <(grep -nE "^[[:space:]]*#[[:space:]]*include[[:space:]]*[<\"]($systeme|$fenetres)[>\"]" "$fichier" |
    sed -E 's/^([0-9]+):.*include[[:space:]]*([<"][^>"]*[>"]).*/\1:\2/')
done < <(find host \( -name '*.cpp' -o -name '*.h' -o -name '*.h.in' \) |
  grep -vE '^host/(plateforme|fenetre|fuzz|tests)/|/tests/|/banc/' | sort)
exit $echec
