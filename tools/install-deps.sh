#!/usr/bin/env bash
# Installs, from Debian 12's packages, whatever the build, the tests and the
# application need and this machine lacks. Safe to run again: it installs only
# what is missing. Runs apt-get as root, through sudo when needed.
set -euo pipefail

packages=(
    # build
    build-essential cmake pkg-config ccache clang-format
    qt6-base-dev qt6-base-dev-tools libgl-dev
    libsodium-dev libicu-dev libsqlite3-dev libpq-dev libbenchmark-dev
    # run time: the SQL drivers, pg_dump/pg_restore for PostgreSQL backups, and
    # the fonts that stand in for the design's fonts
    libqt6sql6-sqlite libqt6sql6-psql libqt6printsupport6 postgresql-client
    fonts-crosextra-carlito fonts-dejavu-core fonts-dejavu-extra fonts-liberation2 fonts-urw-base35
    # run time: reading the old program's Access file (--import-access)
    mdbtools
    # tests: a PostgreSQL server for the shared-database tests, a virtual display
    postgresql sqlite3 xvfb xauth desktop-file-utils
    # the package's checks: AppStream metadata, Debian's package checker, the manual page
    appstream lintian man-db groff-base
    # tests: the takings PDFs are read back as text
    poppler-utils
    # tests and benchmarks: the 50,000-row Access file is kept xz-compressed
    xz-utils
)

# One query for all of them: on a machine that has everything this is the whole
# run, and tools/run-app.sh runs it before every start.
declare -A installed=()
while read -r status package; do
    [ "$status" = ii ] && installed[$package]=1
done < <(dpkg-query -W -f='${db:Status-Abbrev} ${Package}\n' "${packages[@]}" 2>/dev/null || true)
missing=()
for p in "${packages[@]}"; do
    [ -n "${installed[$p]:-}" ] || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null || { echo "Missing packages: ${missing[*]}; run as root or install sudo." >&2; exit 1; }
    sudo=(sudo)
fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
