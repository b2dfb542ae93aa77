#!/bin/sh
# Before the Wine tests: the Windows build must be there (make windows), and
# its Wine prefix is made or brought up to date, with no Wine program left
# running in it.
# Usage: prepare-wine.sh WINDOWS_BUILD WINE64
set -eu
build=$1
wine64=$2
for product in ringtally.exe ringtally-host.exe ringtally_windows_tests.exe window_probe.exe Ringtally-Zuzu-1.2.0-setup.exe; do
    if [ ! -f "$build/$product" ]; then
        echo "$build/$product is missing: run 'make windows' first" >&2
        exit 1
    fi
done
export WINEPREFIX="$build/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
wineserver="$(dirname "$wine64")/wineserver"
"$wineserver" -k 2>/dev/null || true
"$wine64" wineboot -u
"$wineserver" -w
# Wine's own Tahoma and Marlett (fonts-wine), which this Wine does not find
# where Debian puts them: without them the window's text falls back to
# another face and the caption buttons, drawn in Marlett, show as letters.
# Tahoma's bold file stays out: with it this Wine draws bold Tahoma as
# thin as the regular, without it Wine makes the bold itself.
fonts="$WINEPREFIX/drive_c/windows/Fonts"
if [ -d /usr/share/wine/fonts ] && [ -d "$fonts" ]; then
    cp /usr/share/wine/fonts/tahoma.ttf /usr/share/wine/fonts/marlett.ttf "$fonts/"
    rm -f "$fonts/tahomabd.ttf"
fi
