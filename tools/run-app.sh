#!/usr/bin/env bash
# Quick start: install what is missing, build, and start the application on its
# default SQLite database. Extra arguments go to the application, e.g.
#   bash tools/run-app.sh --database /srv/salon/Vudado.db
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target belmarro -j "$(nproc)"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "No graphical display here (DISPLAY is not set). Run this from a desktop session," >&2
    echo "or in a virtual display:  xvfb-run -a build/app/belmarro" >&2
    exit 2
fi
exec build/app/belmarro "$@"
