#!/usr/bin/env bash
# regenerate.sh CONTENTGEN FBXCONVERTER ASSETS
# Runs the content generator into a scratch folder and compares every file it
# writes with the one under ASSETS: each must be there, byte for byte.
set -euo pipefail
contentgen=$1 converter=$2 assets=$3
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
"$contentgen" --converter "$converter" "$scratch/assets" >/dev/null
status=0 count=0
while IFS= read -r -d '' made; do
  name=${made#"$scratch/assets/"}
  count=$((count + 1))
  if [ ! -f "$assets/$name" ]; then
    echo "not in assets/: $name"; status=1
  elif ! cmp -s "$made" "$assets/$name"; then
    echo "differs from what the generators make: assets/$name"; status=1
  fi
done < <(find "$scratch/assets" -type f -print0 | sort -z)
echo "$count files compared"
[ "$count" -gt 100 ] || { echo "the generators made too few files"; status=1; }
exit $status
