#!/usr/bin/env bash
# score.sh PDF2RTF [OUTDIR]: converts the foreign PDFs that have expected
# tables here and scores them with refscore.py (tables kept, cells matched).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
prog=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
foreign=${FOREIGN:-$root/../shared/foreign}
tools=${TOOLS:-$root/../shared/tools}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for t in "$here"/*.tables.json; do
  name=$(basename "$t" .tables.json)
  ln -s "$foreign/$name.pdf" "$work/$name.pdf"
  ln -s "$foreign/$name.ref.txt" "$work/$name.ref.txt"
  cp "$t" "$work/"
done
out=()
[ $# -ge 2 ] && out=(--out "$2")
python3 "$tools/refscore.py" --no-visual --convert "$prog -q {pdf} {rtf}" "${out[@]}" "$work"
