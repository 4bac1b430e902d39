#!/usr/bin/env bash
# Builds the Debian package from a configured and built tree and checks what is
# inside: the executable, the menu entry, every icon size, the software-centre
# metadata, the manual page, the declared dependencies, and that the unpacked
# program starts (--version, no display). Debian's own checker, lintian, must
# find nothing worse than an informational note, and AppStream's validator
# nothing at all but its pedantic hints.
#
#     check_package.sh BUILD_DIR VERSION SOURCE_DIR
set -euo pipefail

build=$(cd "$1" && pwd)
version=$2
source=$(cd "$3" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# The package, built away from the build tree.
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" >"$work/cpack.log" 2>&1 || {
    cat "$work/cpack.log" >&2
    fail "cpack could not build the package"
}
deb=$(find "$work/out" -maxdepth 1 -name 'belmarro_*.deb' -print -quit)
[ -n "$deb" ] || fail "no belmarro_*.deb in $(ls "$work/out")"
echo "package: $(basename "$deb")"

# --- the control fields ---
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = belmarro ] || fail "Package is '$(field Package)'"
[ "$(field Version)" = "$version" ] || fail "Version is '$(field Version)', not $version"
field Maintainer | grep -q 'it@belmarro.example' || fail "Maintainer is '$(field Maintainer)'"
[ -n "$(field Description)" ] || fail "no Description"
depends=$(field Depends)
echo "Depends: $depends"
for needed in libqt6core6 libqt6gui6 libqt6widgets6 libqt6sql6 libqt6sql6-sqlite libqt6sql6-psql \
    qt6-qpa-plugins libsodium23 fonts-crosextra-carlito fonts-dejavu-core fonts-dejavu-extra \
    fonts-liberation2 fonts-urw-base35; do
    grep -Eq "(^|, )$needed( |,|$)" <<<"$depends" || fail "Depends does not name $needed"
done

# --- the files ---
# The menu entry and the software-centre entry carry the application's
# reverse-DNS id; the program and its manual page are belmarro.
app_id=uk.co.belmarro.salon
contents=$(dpkg-deb -c "$deb" | awk '{print $NF}')
has() { grep -qx "\./$1" <<<"$contents" || fail "the package lacks /$1"; }
has usr/bin/belmarro
has "usr/share/applications/$app_id.desktop"
has "usr/share/metainfo/$app_id.metainfo.xml"
has usr/share/man/man1/belmarro.1.gz
has usr/share/doc/belmarro/copyright
has usr/share/doc/belmarro/changelog.gz
for size in 16 24 32 48 64 128 256 512; do
    has "usr/share/icons/hicolor/${size}x${size}/apps/belmarro.png"
done

# --- unpacked, as dpkg would install it ---
root="$work/root"
dpkg-deb -x "$deb" "$root"
[ -x "$root/usr/bin/belmarro" ] || fail "usr/bin/belmarro is not executable"

# Every icon is a PNG of its folder's size.
for size in 16 24 32 48 64 128 256 512; do
    png="$root/usr/share/icons/hicolor/${size}x${size}/apps/belmarro.png"
    [ "$(head -c 8 "$png" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] || fail "$png is not a PNG"
    read -r w h < <(od -An -tu4 --endian=big -j16 -N8 "$png")
    [ "$w" = "$size" ] && [ "$h" = "$size" ] || fail "the ${size}x${size} icon is ${w}x${h}"
done

# The menu entry: what a desktop reads from it.
desktop="$root/usr/share/applications/$app_id.desktop"
entry() { sed -n "s/^$1=//p" "$desktop"; }
[ "$(entry Name)" = "Belmarro Salon" ] || fail "Name is '$(entry Name)'"
[ "$(entry Exec)" = belmarro ] || fail "Exec is '$(entry Exec)'"
[ "$(entry Icon)" = belmarro ] || fail "Icon is '$(entry Icon)'"
[ "$(entry Terminal)" = false ] || fail "Terminal is '$(entry Terminal)'"
[ -n "$(entry Comment)" ] || fail "no Comment"
entry Categories | grep -q 'Office;' || fail "Categories '$(entry Categories)' do not name Office"
if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$desktop" || fail "desktop-file-validate rejects the menu entry"
else
    echo "warning: desktop-file-validate not installed (desktop-file-utils); entry not validated" >&2
fi

# The program names its windows after the menu entry, so that a Wayland
# desktop finds the entry (and its icon) for them.
# (grep reads to the end, so that strings never dies of a closed pipe.)
strings -el "$root/usr/bin/belmarro" | grep -x "$app_id" >/dev/null ||
    fail "belmarro does not give its windows the desktop file name $app_id"

# The software-centre entry: valid without a single warning or note, with the
# id it is named by, launching the menu entry above, its release the package's
# version, its screenshots the README's pictures.
metainfo="$root/usr/share/metainfo/$app_id.metainfo.xml"
command -v appstreamcli >/dev/null || fail "appstreamcli is not installed (tools/install-deps.sh installs appstream)"
appstreamcli validate --no-net --strict --pedantic "$metainfo" || fail "appstreamcli finds fault with $metainfo"
grep -q "<id>$app_id</id>" "$metainfo" || fail "the metainfo's id is not $app_id"
grep -q "<launchable type=\"desktop-id\">$app_id.desktop</launchable>" "$metainfo" ||
    fail "the metainfo does not launch $app_id.desktop"
grep -q "<release version=\"$version\" date=\"[0-9-]*\"" "$metainfo" ||
    fail "the metainfo has no release $version with a date"
while read -r picture; do
    [ -f "$source/docs/screenshots/$picture" ] || fail "the metainfo shows $picture, which is not in docs/screenshots/"
done < <(sed -n 's|.*<image[^>]*>.*/\([^/<]*\)</image>.*|\1|p' "$metainfo")

# The manual page is the one in the tree, and formats without a warning.
zcat "$root/usr/share/man/man1/belmarro.1.gz" | cmp -s - "$source/packaging/belmarro.1" ||
    fail "the packaged manual page differs from packaging/belmarro.1"

# Debian's package checker: errors and warnings fail (the man page's
# formatting is among its checks).
command -v lintian >/dev/null || fail "lintian is not installed (tools/install-deps.sh installs it)"
lintian_status=0
report=$(lintian --fail-on error,warning --info "$deb" 2>&1) || lintian_status=$?
grep -v '^running with root privileges' <<<"$report" || true
[ "$lintian_status" -eq 0 ] || fail "lintian finds errors or warnings in $(basename "$deb")"

# The unpacked program finds its libraries and starts.
if missing=$(ldd "$root/usr/bin/belmarro" | grep 'not found'); then
    fail "libraries not found: $missing"
fi
out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$root/usr/bin/belmarro" --version) ||
    fail "belmarro --version failed"
[ "$out" = "Belmarro Salon $version" ] || fail "belmarro --version printed '$out'"

echo "package OK"
