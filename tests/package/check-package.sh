#!/bin/sh
# Builds the Debian package, unpacks it into a throw-away root and checks
# what an organiser's machine would get: the programs, their libraries,
# the desktop entry, the AppStream data, the manual pages and the icons;
# lintian judges the whole package.
set -eu
BUILD="$1"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT

cd "$BUILD"
cpack -G DEB -B "$WORK/out" >"$WORK/cpack.log" 2>&1 || { cat "$WORK/cpack.log"; exit 1; }
DEB="$(ls "$WORK"/out/ringtally_*.deb)"
echo "package: $(basename "$DEB")"

fail() { echo "FAIL: $*"; exit 1; }

DEPENDS="$(dpkg-deb -f "$DEB" Depends)"
echo "Depends: $DEPENDS"
for lib in libwebkit2gtk-4.1-0 libgtk-3-0 libsqlite3-0 libqrcodegencpp; do
    echo "$DEPENDS" | grep -q "$lib" || fail "Depends lacks $lib"
done

ROOT="$WORK/root"
dpkg -x "$DEB" "$ROOT"
BIN="$ROOT/usr/bin/ringtally"
[ -x "$BIN" ] || fail "no executable /usr/bin/ringtally"
file "$BIN" | grep -q ELF || fail "/usr/bin/ringtally is not a program"
if ldd "$BIN" | grep -q "not found"; then ldd "$BIN"; fail "unresolved libraries"; fi

HOST="$ROOT/usr/bin/ringtally-host"
[ -x "$HOST" ] || fail "no executable /usr/bin/ringtally-host"
for program in "$BIN" "$HOST"; do
    file "$program" | grep -q "stripped" || fail "$program: $(file "$program")"
    file "$program" | grep -q "not stripped" && fail "$program is not stripped"
done

# Both programs' command-line conventions, as an organiser's shell sees them.
VERSION="$(dpkg-deb -f "$DEB" Version)"
for program in "$BIN" "$HOST"; do
    name="$(basename "$program")"
    [ "$(env -u DISPLAY "$program" --version)" = "Ringtally Zuzu $VERSION" ] || fail "$name --version"
    env -u DISPLAY "$program" --help | head -1 | grep -q "^Usage: $name " || fail "$name --help"
    for bad in "--no-such-option" "--help-me" "x"; do
        set +e
        env -u DISPLAY "$program" "$bad" >"$WORK/stdout" 2>"$WORK/err"
        CODE=$?
        set -e
        [ "$CODE" -eq 2 ] || fail "$name $bad: exit code $CODE"
        [ ! -s "$WORK/stdout" ] || fail "$name $bad wrote to standard output"
        grep -q "^Usage: $name " "$WORK/err" || fail "$name $bad: no usage line: $(cat "$WORK/err")"
    done
done
set +e
"$HOST" --card-port >/dev/null 2>"$WORK/err"
CODE=$?
set -e
[ "$CODE" -eq 2 ] || fail "ringtally-host --card-port without a value: exit code $CODE"
grep -q "needs a value" "$WORK/err" || fail "missing value: $(cat "$WORK/err")"

# Manual pages, made from --help at build time.
for name in ringtally ringtally-host; do
    PAGE="$ROOT/usr/share/man/man1/$name.1.gz"
    [ -f "$PAGE" ] || fail "no manual page $name(1)"
    TITLE="$(echo "$name" | tr a-z A-Z)"
    zcat "$PAGE" | grep -q "^\.TH $TITLE \"1\"" || fail "$name(1) title: $(zcat "$PAGE" | grep '^.TH')"
    zcat "$PAGE" | grep -q -- '--version' || fail "$name(1) lacks the options"
done

# The Debian files: changelog of this version, DEP-5 copyright.
DOC="$ROOT/usr/share/doc/ringtally"
zcat "$DOC/changelog.gz" | head -1 | grep -q "^ringtally ($VERSION) " || fail "changelog is not of $VERSION"
head -1 "$DOC/copyright" | grep -q "^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" \
    || fail "copyright is not machine-readable"

# AppStream data and the desktop entry named after the same id.
APP_ID=org.ringtally.Zuzu
METAINFO="$ROOT/usr/share/metainfo/$APP_ID.metainfo.xml"
[ -f "$METAINFO" ] || fail "no metainfo"
appstreamcli validate --no-net --pedantic "$METAINFO" || fail "metainfo does not validate"
grep -q "<release version=\"$VERSION\" date=\"2026-12-11\"" "$METAINFO" || fail "metainfo release"
grep -q "<launchable type=\"desktop-id\">$APP_ID.desktop</launchable>" "$METAINFO" || fail "metainfo launchable"

DESKTOP="$ROOT/usr/share/applications/$APP_ID.desktop"
[ -f "$DESKTOP" ] || fail "no desktop entry"
desktop-file-validate "$DESKTOP" || fail "desktop entry does not validate"
grep -qx "Name=Ringtally Zuzu" "$DESKTOP" || fail "desktop entry name"
grep -qx "Exec=ringtally" "$DESKTOP" || fail "desktop entry command"
grep -q "^Categories=.*Office;" "$DESKTOP" || fail "desktop entry category"

ICONS="$ROOT/usr/share/icons/hicolor"
[ -f "$ICONS/scalable/apps/ringtally.svg" ] || fail "no scalable icon"
for size in 16 32 48 64 128 256; do
    PNG="$ICONS/${size}x${size}/apps/ringtally.png"
    [ -f "$PNG" ] || fail "no ${size}px icon"
    file "$PNG" | grep -q "PNG image data, $size x $size" || fail "${size}px icon is not ${size}x${size}"
done

# The unpacked program starts far enough to need a display, and says so.
set +e
OUTPUT="$(env -u DISPLAY -u WAYLAND_DISPLAY "$BIN" 2>&1)"
CODE=$?
set -e
[ "$CODE" -eq 1 ] || fail "started without a display with exit code $CODE"
echo "$OUTPUT" | grep -q "Ringtally Zuzu needs a graphical display: neither DISPLAY nor WAYLAND_DISPLAY is set." || fail "no start-up message: $OUTPUT"

# lintian: no error and no warning; what it still says is shown.
lintian --fail-on error,warning --display-info "$DEB" >"$WORK/lintian.log" 2>&1 || {
    cat "$WORK/lintian.log"; fail "lintian"; }
echo "lintian:"; cat "$WORK/lintian.log"

echo "1 passed, 0 failed"
