#!/usr/bin/env bash
# Quick start: install what is missing, build with warnings as errors, and run
# every test, the PostgreSQL ones against a throw-away local server.
set -euo pipefail
cd "$(dirname "$0")/.."
# Lets ccache reuse objects between clones of the tree in other folders.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD}

bash tools/install-deps.sh

build=${BUILD_DIR:-build}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBELMARRO_WERROR=ON >/dev/null
cmake --build "$build" -j "$(nproc)"

# Formatting is part of the build's hygiene.
mapfile -t sources < <(git ls-files '*.cpp' '*.h' 2>/dev/null || true)
if [ ${#sources[@]} -gt 0 ]; then
    clang-format --dry-run --Werror "${sources[@]}"
fi

# Every test, the PostgreSQL ones against a throw-away local server whose
# set-up messages go to a log rather than between the tests' lines.
export BELMARRO_PG_LOG=${BELMARRO_PG_LOG:-$(cd "$build" && pwd)/postgres-setup.log}
bash tools/with-postgres.sh ctest --test-dir "$build" --output-on-failure -j "$(nproc)"
