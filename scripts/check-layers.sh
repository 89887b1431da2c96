#!/usr/bin/env bash
# The folders under src/ are layers, bottom first: db, core, widgets, reports, then the features
# reference, records, sales, access, maintenance, clients, then app. A folder includes only itself
# and the folders before it; nothing includes app/. Prints each include that breaks the rule and
# fails when there is one (or when a folder is not in the order at all).
set -euo pipefail
src=${1:-$(dirname "$0")/../src}
cd "$src"

order=(db core widgets reports reference records sales access maintenance clients app)

allowed() {
  local list=""
  for layer in "${order[@]}"; do
    list+="$layer "
    [[ $layer == "$1" ]] && { echo "$list"; return 0; }
  done
  return 1
}

status=0
for folder in */; do
  folder=${folder%/}
  if ! ok=" $(allowed "$folder") "; then
    echo "layer rule broken: src/$folder is not in the layer order"
    status=1
    continue
  fi
  while IFS= read -r line; do
    target=$(sed -E 's/.*#include "([A-Za-z]+)\/.*/\1/' <<<"${line#*:}")
    if [[ "$ok" != *" $target "* ]]; then
      echo "layer rule broken: $line"
      status=1
    fi
  done < <(grep -rnE '^#include "[A-Za-z]+/' "$folder" || true)
done
exit $status
