#!/usr/bin/env bash
# Builds the benchmarks (Release, in build-bench) and runs all of them, then
# prints one table: operation, size, our time, reference time, ratio, goal, met.
#
#     tools/run-bench.sh
#
# BENCH_SIZES=1000,10000 limits the table-operation sizes (default 1,000 to
# 1,000,000 rows). PostgreSQL figures use BELMARRO_TEST_PG_URL when set, else a
# throw-away local server from tools/start-postgres.sh, stopped at the end
# unless it was already running; the figures use a database of their own on it
# (belmarro_bench), never the tests' one.
# The GUI figures use Qt's offscreen platform (no display needed). The
# benchmarks' own reports go to build-bench/bench.log; the table is also
# written as Markdown to build-bench/bench-results.md.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${BENCH_BUILD_DIR:-build-bench}
sizes=${BENCH_SIZES:-1000,10000,100000,1000000}
bin="$build/bench"
log="$build/bench.log"
rows="$build/bench-rows.txt"

echo "building the benchmarks in $build (Release)..." >&2
cmake -S . -B "$build" -DBELMARRO_BUILD_BENCH=ON -DCMAKE_BUILD_TYPE=Release -DBELMARRO_BUILD_TESTS=OFF >/dev/null
targets=(bench_tables bench_bare_window bench_startup bench_screens bench_processes bench_import)
if pkg-config --exists libpq; then
    targets+=(bench_postgres)
fi
cmake --build "$build" -j "$(nproc)" --target "${targets[@]}" >/dev/null

: >"$log"
: >"$rows"
started=$SECONDS

# Runs one benchmark program: result rows to $rows, everything else to $log.
run() {
    echo "running $(basename "$1")..." >&2
    echo "== $*" >>"$log"
    "$@" 2>>"$log" | tee -a "$log" | grep '^ROW|' >>"$rows" || {
        echo "$(basename "$1") failed; see $log" >&2
        echo "ROW|$(basename "$1") failed (see $log)|-|-|-|-|-|NO" >>"$rows"
    }
}

run "$bin/bench_tables" --sizes="$sizes" --fixtures="$build/bench-fixtures" --benchmark_color=false
run "$bin/bench_processes" --bin="$bin"
run "$bin/bench_screens" --screen=1920x1080
run "$bin/bench_screens" --screen=3840x2160
run "$bin/bench_import"

if [[ " ${targets[*]} " == *" bench_postgres "* ]]; then
    # A server someone else started (the script then says "reusing") is left running.
    stop_pg=false
    if [[ -z "${BELMARRO_TEST_PG_URL:-}" ]] && pg_env=$(bash tools/start-postgres.sh 2>"$build/pg-start.log"); then
        eval "$pg_env"
        grep -q reusing "$build/pg-start.log" || stop_pg=true
        cat "$build/pg-start.log" >>"$log"
    fi
    if [[ -n "${BELMARRO_TEST_PG_URL:-}" ]]; then
        run "$bin/bench_postgres" --sizes="$sizes" --benchmark_color=false
    else
        echo "ROW|PostgreSQL: no server could be started (see $log)|-|-|-|-|-|-" >>"$rows"
    fi
    if $stop_pg; then
        bash tools/start-postgres.sh stop >/dev/null 2>&1 || true
    fi
else
    echo "ROW|PostgreSQL: libpq not installed, skipped|-|-|-|-|-|-" >>"$rows"
fi

header="operation|size|ours|reference|ratio|goal|met"
echo
echo "Machine: $(nproc) CPUs, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//'); $((SECONDS - started)) s of runs"
echo
{
    echo "$header"
    sed 's/^ROW|//' "$rows"
} | column -t -s '|' -o '  '
{
    echo "| ${header//|/ | } |"
    echo "|---|---|---:|---:|---:|---|---|"
    sed 's/^ROW|//; s/|/ | /g; s/^/| /; s/$/ |/' "$rows"
} >"$build/bench-results.md"
echo
echo "Markdown: $build/bench-results.md; benchmark reports: $log"
if grep -q '|NO$' "$rows"; then
    echo "Some goals are not met (met = NO)."
fi
