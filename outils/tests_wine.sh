#!/usr/bin/env bash
# Runs the cross-built GoogleTest programs under Wine, in a throwaway prefix under
# build/ (made on first use, its Documents and Desktop real folders rather than links
# into the Linux home), without a display. Usage: outils/tests_wine.sh BUILD_DIR
set -euo pipefail
racine="$(cd "$(dirname "$0")/.." && pwd)"
construction="$(cd "${1:?dossier de construction Windows}" && pwd)"
export WINEPREFIX="$racine/build/wine"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree,mshtml="
export WINEARCH=win64
unset DISPLAY WAYLAND_DISPLAY
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "Préfixe Wine d'essai : $WINEPREFIX"
  rm -rf "$WINEPREFIX"
  wineboot --init >/dev/null 2>&1
  wineserver -w
  for profil in "$WINEPREFIX"/drive_c/users/*/; do
    for dossier in Documents Desktop Downloads Music Pictures Videos; do
      if [ -L "$profil$dossier" ]; then rm "$profil$dossier" && mkdir "$profil$dossier"; fi
    done
  done
fi
debut=$(date +%s)
echec=0
for programme in tests_http tests_hote tests_lan; do
  exe=$(find "$construction" -maxdepth 2 -name "$programme.exe" | head -1)
  echo "== $programme (Wine)"
  # Console lines end with CR LF under Wine; pipefail keeps the program's status.
  if [ -z "$exe" ] || ! (cd "$(dirname "$exe")" && wine "$exe" --gtest_brief=1 2>&1 | tr -d '\r'); then
    echec=1
  fi
done
wineserver -k 2>/dev/null || true
echo "Tests Windows sous Wine : $(( $(date +%s) - debut )) s"
exit $echec
