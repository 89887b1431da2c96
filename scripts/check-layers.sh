#!/usr/bin/env bash
# The folders under src/ are layers, bottom first: db, core, widgets, the features, app. A folder
# includes only itself and the folders before it; the features may use one another; nothing
# includes app/. Prints each include that breaks the rule and fails when there is one.
set -euo pipefail
src=${1:-$(dirname "$0")/../src}
cd "$src"

features="access clients records sales reference reports maintenance"
allowed() {
  case $1 in
    db) echo "db" ;;
    core) echo "db core" ;;
    widgets) echo "db core widgets" ;;
    app) echo "db core widgets $features app" ;;
    *) echo "db core widgets $features" ;;
  esac
}

status=0
for folder in */; do
  folder=${folder%/}
  ok=" $(allowed "$folder") "
  while IFS= read -r line; do
    target=$(sed -E 's/.*#include "([A-Za-z]+)\/.*/\1/' <<<"${line#*:}")
    if [[ "$ok" != *" $target "* ]]; then
      echo "layer rule broken: $line"
      status=1
    fi
  done < <(grep -rnE '^#include "[A-Za-z]+/' "$folder" || true)
done
exit $status
