#!/usr/bin/env bash
# Takes screenshots of the seven pages of Options, the Connections per server, Site login and
# Add category dialogs of Vonu, in English and Arabic:
# build/screenshots/options-{en,ar}-{connection,saveto,downloads,proxy,logins,antivirus,remote,limits,login,category}.png,
# for a person to look at. This script checks that each dialog came up in its
# language's direction (options_shot.exe says so) and that no picture is blank.
#   options_screenshot.sh TOOL_EXE OUT_DIR
set -euo pipefail
tool=$1
out=$2
[[ -n "${DISPLAY:-}" ]] || { echo "No DISPLAY: run through scripts/test.sh, which starts Xvfb." >&2; exit 1; }
mkdir -p "$out"
. "$(dirname "$0")/../support/screenshots.sh"
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

shoot_dialog_steps "$tool" "$out" options connection saveto downloads proxy logins antivirus remote limits login category

# A picture only helps when it shows what it must: read each for the texts its table lists.
ocr_check "$out" "$(dirname "$0")/options_ocr.txt"
