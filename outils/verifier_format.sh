#!/usr/bin/env bash
# The host's C++ sources follow the repository's .clang-format; names every file that
# does not, with the lines clang-format would change.
set -euo pipefail
cd "$(dirname "$0")/.."
if ! command -v clang-format >/dev/null; then
  echo "clang-format introuvable : lancez make deps-hote." >&2
  exit 1
fi
mapfile -t fichiers < <(find host \( -name '*.cpp' -o -name '*.h' \) -not -path 'host/tests/donnees/*' | sort)
clang-format --dry-run --Werror "${fichiers[@]}"
