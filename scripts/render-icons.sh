#!/usr/bin/env bash
# Renders the program's icon from resources/icons/varnel-crm.svg to the PNG sizes the desktop's
# hicolor theme and the window title bars use. Run after changing the SVG; the PNGs are committed.
set -euo pipefail
icons=$(cd "$(dirname "$0")/.." && pwd)/resources/icons
command -v rsvg-convert >/dev/null || bash "$(dirname "$0")/install-deps.sh" librsvg2-bin
for size in 16 22 24 32 48 64 128 256; do
  rsvg-convert --width "$size" --height "$size" "$icons/varnel-crm.svg" --output "$icons/varnel-crm-$size.png"
done
