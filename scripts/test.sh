#!/usr/bin/env bash
# make test: install what is missing, build, prepare the Wine prefix and a virtual display,
# and run every test with ctest. Exits non-zero on any failure.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${VONU_BUILD:-$top/build}

"$top/scripts/install-deps.sh"
"$top/scripts/build.sh"

. "$top/scripts/wine-prefix.sh"
cleanup() { wine_prefix_stop; xvfb_stop; }
trap cleanup EXIT
xvfb_start
wine_prefix_setup "$build"
# The virtual desktop stays open for the whole run, held by a process of its own started
# here with its output in the log: otherwise the first test to need a desktop after it
# closed would start one, which keeps that test's output pipe and so ctest waiting.
wine "$build/bin/desktop_holder.exe" >>"$build/wineserver.log" 2>&1 &

cd "$build"
# Two jobs for two cores; tests that share the desktop or the prefix's data folder hold
# ctest resource locks, so they never run at the same time.
# A failed test is run once more: under load, Wine has been seen (once in several full
# runs) to end a test process at once with no output at all. A real failure fails twice.
ctest --output-on-failure -j2 --timeout 300 --repeat until-pass:2 "$@"
