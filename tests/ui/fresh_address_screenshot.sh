#!/usr/bin/env bash
# Takes screenshots of a download whose address expired in the real Vonu.exe, in English and
# Arabic: build/screenshots/fresh-{en,ar}-{resume,waiting}.png (New Download offering to resume
# the unfinished download; the main window while Refresh address waits), for a person to look
# at, and reads them with the OCR check.
#   fresh_address_screenshot.sh TOOL_EXE OUT_DIR
set -euo pipefail
tool=$1
out=$2
[[ -n "${DISPLAY:-}" ]] || { echo "No DISPLAY: run through scripts/test.sh, which starts Xvfb." >&2; exit 1; }
mkdir -p "$out"
. "$(dirname "$0")/../support/screenshots.sh"
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

shoot_dialog_steps "$tool" "$out" fresh resume waiting

ocr_check "$out" "$(dirname "$0")/fresh_address_ocr.txt"
