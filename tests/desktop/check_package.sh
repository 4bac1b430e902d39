#!/usr/bin/env bash
# Builds the Debian package from a configured and built tree and checks what is
# inside: the executable, the menu entry, every icon size, the declared
# dependencies, and that the unpacked program starts (--version, no display).
#
#     check_package.sh BUILD_DIR VERSION
set -euo pipefail

build=$(cd "$1" && pwd)
version=$2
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
contents=$(dpkg-deb -c "$deb" | awk '{print $NF}')
has() { grep -qx "\./$1" <<<"$contents" || fail "the package lacks /$1"; }
has usr/bin/belmarro
has usr/share/applications/belmarro.desktop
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
desktop="$root/usr/share/applications/belmarro.desktop"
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

# The unpacked program finds its libraries and starts.
if missing=$(ldd "$root/usr/bin/belmarro" | grep 'not found'); then
    fail "libraries not found: $missing"
fi
out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$root/usr/bin/belmarro" --version) ||
    fail "belmarro --version failed"
[ "$out" = "Belmarro Salon $version" ] || fail "belmarro --version printed '$out'"

echo "package OK"
