#!/bin/sh
# The version resource of each Windows executable, read from Linux with
# wrestool (icoutils): product, file version, company and description, as
# Properties > Details shows them.
# Usage: check-version.sh WINDOWS_BUILD VERSION
set -eu
BUILD="$1"
VERSION="$2"
fail() { echo "FAIL: $*"; exit 1; }

for exe in ringtally ringtally-host; do
    FILE="$BUILD/$exe.exe"
    [ -f "$FILE" ] || fail "no $FILE"
    # Type 16 is RT_VERSION; its texts are UTF-16LE.
    TEXTS="$(wrestool -x --raw --type=16 "$FILE" | strings -el)"
    [ -n "$TEXTS" ] || fail "$exe.exe has no version resource"
    for pair in "ProductName|Ringtally Zuzu" "FileVersion|$VERSION" "ProductVersion|$VERSION" \
                "CompanyName|The Ringtally project" "OriginalFilename|$exe.exe"; do
        key="${pair%%|*}"
        value="${pair#*|}"
        echo "$TEXTS" | grep -A1 -x "$key" | tail -1 | grep -qx "$value" \
            || fail "$exe.exe: $key is not \"$value\": $(echo "$TEXTS" | tr '\n' ' ')"
    done
    echo "$TEXTS" | grep -A1 -x "FileDescription" | tail -1 | grep -q "^Ringtally Zuzu" \
        || fail "$exe.exe: no description"
done
echo "1 passed, 0 failed"
