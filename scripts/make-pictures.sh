#!/usr/bin/env bash
# Makes the pictures of docs/images from the host program, on the sample
# printer of a fresh host root in a temporary folder:
#   docs/images/document-sheet.png  a page of the document sheet
#   docs/images/device-sheet.png    a page of the device sheet
#   docs/images/printed-page.png    a page of the host's print job
# The host program is built by scripts/run-host.sh (release preset), or
# taken from ZELT_HOST when that names a built zelt-host. Which sheet page
# is kept is DOCUMENT_PAGE and DEVICE_PAGE (0 is the first page), which
# printed page PRINTED_PAGE (1 is the first; 2 is the drawing page).
# ZELT_HOST_LANGUAGE=gm (or jp) shows the sheets in German (Japanese): the
# sample printer is set up first so that it takes the help file's language.
set -euo pipefail
cd "$(dirname "$0")/.."
document_page=${DOCUMENT_PAGE:-1}
device_page=${DEVICE_PAGE:-0}
printed_page=${PRINTED_PAGE:-2}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export ZELT_HOST_ROOT="$work/root"
host() {
  if [ -n "${ZELT_HOST:-}" ]; then
    "$ZELT_HOST" "$@"
  else
    ./scripts/run-host.sh "$@"
  fi
}
if [ -n "${ZELT_HOST_LANGUAGE:-}" ]; then
  host setup 1 >"$work/setup.txt"
fi
host sheet document --png "$work/document" >"$work/document.txt"
host sheet device --png "$work/device" >"$work/device.txt"
host print --png "$work/print" >"$work/print.txt"
kept() {
  if [ ! -f "$1" ]; then
    echo "make-pictures: the host program made no $1" >&2
    exit 1
  fi
  cp "$1" "$2"
}
mkdir -p docs/images
kept "$work/document/page-$document_page.png" docs/images/document-sheet.png
kept "$work/device/page-$device_page.png" docs/images/device-sheet.png
kept "$work/print/page-$printed_page.png" docs/images/printed-page.png
echo "made docs/images/document-sheet.png, device-sheet.png and printed-page.png"
