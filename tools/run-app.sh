#!/usr/bin/env bash
# Quick start: install what is missing, build, and start the application on its
# default SQLite database. Extra arguments go to the application, e.g.
#   bash tools/run-app.sh --database /srv/salon/Vudado.db
#
# On a built tree with nothing changed it starts the application straight away
# and prints nothing. When something needs building it says so in one line and
# keeps the build's output in build/run-app-build.log, shown only if the build
# fails.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/install-deps.sh

build=build
exe=$build/app/belmarro
stamp=$build/run-app.stamp
log=$build/run-app-build.log

# Up to date when the executable is there and no file it could be built from
# changed since the last build made from here: anything in the tree except the
# build folders, Git's own, the tests, the benchmarks and the documents.
up_to_date() {
    [ -x "$exe" ] && [ -f "$stamp" ] &&
        [ -z "$(find . \( -path ./.git -o -path './build*' -o -path ./tests -o -path ./bench -o -path ./docs \) -prune \
            -o -type f ! -name '*.md' -newer "$stamp" -print -quit)" ]
}

if ! up_to_date; then
    if [ -f "$build/CMakeCache.txt" ]; then
        echo "Building the application (log: $log)…"
    else
        echo "Building the application for the first time, a few minutes (log: $log)…"
    fi
    mkdir -p "$build"
    # Stamped with the time the build started, so an edit made during the build
    # is built next time.
    touch "$stamp.new"
    if ! {
        { [ -f "$build/CMakeCache.txt" ] || cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo; } &&
            cmake --build "$build" --target belmarro -j "$(nproc)"
    } >"$log" 2>&1; then
        cat "$log" >&2
        echo "The build failed; its output is above and in $log." >&2
        rm -f "$stamp.new"
        exit 1
    fi
    mv "$stamp.new" "$stamp"
fi

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "No graphical display here (DISPLAY is not set). Run this from a desktop session," >&2
    echo "or in a virtual display:  xvfb-run -a $exe" >&2
    exit 2
fi
exec "$exe" "$@"
