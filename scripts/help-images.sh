#!/usr/bin/env bash
# Copies the windows the guide shows from the output of `make screenshots` into docs/help/images,
# so the pictures in the guide are the program's real windows with sample data.
# Usage: scripts/help-images.sh [SCREENSHOTS]   (make help-images renders them first)
set -euo pipefail
shots=${1:-build/screenshots}
images=$(cd "$(dirname "$0")/.." && pwd)/docs/help/images

pictures=(
  login main-window client-editor-0-memo client-editor-2-contacts client-search
  record-editor-1-TFrmActivityEdit record-manager-ActivityMan
  sales-document-window sales-query
  report-manager report-preview report-designer
  client-statistics-0-chart statistics-xsdetailtj reminders
  import-source import-mapping import-preview
  backup-window operators role-editor-1-permissions
  code-lists goods-catalogue employees
)

mkdir -p "$images"
for picture in "${pictures[@]}"; do
  [[ -f "$shots/$picture.png" ]] || { echo "help-images: $shots/$picture.png is missing; run make screenshots" >&2; exit 1; }
  cp "$shots/$picture.png" "$images/$picture.png"
done
echo "help-images: ${#pictures[@]} pictures in docs/help/images"
