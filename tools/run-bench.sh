#!/usr/bin/env bash
# Builds the benchmarks (Release, in build-bench) and runs all of them, then
# prints one table: operation, size, our time, reference time, ratio, goal, met.
#
#     tools/run-bench.sh
#
# Every benchmark runs BENCH_ROUNDS times (default 3), the rounds one after the
# other; each row then shows the median over the rounds with its spread (the
# lowest and highest ratio, or time where there is no reference), marked
# "unsteady" when the spread is wider than a quarter of the median, so that a
# real change can be told from the machine's noise.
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
rounds=${BENCH_ROUNDS:-3}
bin="$build/bench"
log="$build/bench.log"
rows="$build/bench-rows.txt"

echo "building the benchmarks in $build (Release)..." >&2
cmake -S . -B "$build" -DBELMARRO_BUILD_BENCH=ON -DCMAKE_BUILD_TYPE=Release -DBELMARRO_BUILD_TESTS=OFF >/dev/null
targets=(bench_tables bench_backup bench_takings bench_money bench_book bench_customers bench_import bench_bare_window bench_startup bench_screens bench_processes bench_customer_screen)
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

pg_ready=false
if [[ " ${targets[*]} " == *" bench_postgres "* ]]; then
    # A server someone else started (the script then says "reusing") is left running.
    stop_pg=false
    if [[ -z "${BELMARRO_TEST_PG_URL:-}" ]] && pg_env=$(bash tools/start-postgres.sh 2>"$build/pg-start.log"); then
        eval "$pg_env"
        grep -q reusing "$build/pg-start.log" || stop_pg=true
        cat "$build/pg-start.log" >>"$log"
    fi
    if [[ -n "${BELMARRO_TEST_PG_URL:-}" ]]; then
        pg_ready=true
    else
        echo "ROW|PostgreSQL: no server could be started (see $log)|-|-|-|-|-|-" >>"$rows"
    fi
else
    echo "ROW|PostgreSQL: libpq not installed, skipped|-|-|-|-|-|-" >>"$rows"
fi

for ((round = 1; round <= rounds; round++)); do
    echo "round $round of $rounds" >&2
    run "$bin/bench_tables" --sizes="$sizes" --fixtures="$build/bench-fixtures" --benchmark_color=false
    run "$bin/bench_backup" --fixtures="$build/bench-fixtures"
    run "$bin/bench_takings" --fixtures="$build/bench-fixtures" --benchmark_color=false
    run "$bin/bench_money" --fixtures="$build/bench-fixtures" --benchmark_color=false
    run "$bin/bench_book" --fixtures="$build/bench-fixtures" --benchmark_color=false
    run "$bin/bench_customers" --fixtures="$build/bench-fixtures" --benchmark_color=false
    run "$bin/bench_import"
    run "$bin/bench_processes" --bin="$bin"
    run "$bin/bench_screens" --screen=1920x1080
    run "$bin/bench_screens" --screen=3840x2160
    run "$bin/bench_customer_screen" --screen=1920x1080
    if $pg_ready; then
        run "$bin/bench_postgres" --sizes="$sizes" --benchmark_color=false
    fi
done
if [[ " ${targets[*]} " == *" bench_postgres "* ]] && ${stop_pg:-false}; then
    bash tools/start-postgres.sh stop >/dev/null 2>&1 || true
fi

# One row per operation and size: the median of the rounds and its spread.
# Times keep their unit ("ms", "MiB"); the goal is judged on the medians.
summarise() {
    awk -F'|' '
    function num(text) { gsub(/,/, "", text); return text + 0 }
    function unit(text) { sub(/^[-0-9.,]+ ?/, "", text); sub(/ .*/, "", text); return text }
    function med(list, n,    v, i, j, t) {
        split(list, v, " ")
        for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (v[j] < v[i]) { t = v[i]; v[i] = v[j]; v[j] = t }
        return n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
    }
    function lo(list, n,    v, i, m) { split(list, v, " "); m = v[1]; for (i = 2; i <= n; i++) if (v[i] < m) m = v[i]; return m }
    function hi(list, n,    v, i, m) { split(list, v, " "); m = v[1]; for (i = 2; i <= n; i++) if (v[i] > m) m = v[i]; return m }
    function fmt(x, u) {
        if (u == "MiB") return sprintf("%.1f %s", x, u)
        if (x >= 100) return sprintf("%.0f %s", x, u)
        if (x >= 1) return sprintf("%.2f %s", x, u)
        return sprintf("%.3f %s", x, u)
    }
    $1 == "ROW" {
        key = $2 "|" $3
        if (!(key in n)) { order[++keys] = key; n[key] = 0; goal[key] = $7; met[key] = $8
                           oursUnit[key] = unit($4); refText[key] = $5; sub(/^[-0-9.,]+ ?[a-zA-Z]*/, "", refText[key]) }
        n[key]++
        if ($4 ~ /^[0-9]/) { ours[key] = ours[key] " " num($4); nOurs[key]++; refUnit[key] = unit($5) }
        if ($5 ~ /^[0-9]/) { ref[key] = ref[key] " " num($5); nRef[key]++ }
        if ($6 ~ /^[0-9]/) { ratio[key] = ratio[key] " " num($6); nRatio[key]++ }
    }
    END {
        print "operation|size|ours|reference|ratio|spread (lowest-highest)|goal|met"
        for (k = 1; k <= keys; k++) {
            key = order[k]; split(key, part, "|")
            if (!nOurs[key]) { print key "|-|-|-|-|" goal[key] "|" met[key]; continue }
            o = med(ours[key], nOurs[key])
            r = nRef[key] ? fmt(med(ref[key], nRef[key]), refUnit[key]) refText[key] : "-"
            if (nRatio[key]) {
                m = med(ratio[key], nRatio[key]); a = lo(ratio[key], nRatio[key]); b = hi(ratio[key], nRatio[key])
                q = sprintf("%.2fx", m); spread = sprintf("%.2f-%.2fx", a, b); judged = m
            } else {
                m = o; a = lo(ours[key], nOurs[key]); b = hi(ours[key], nOurs[key])
                q = "-"; spread = fmt(a, oursUnit[key]) "-" fmt(b, oursUnit[key]); judged = o
            }
            if (b - a > m / 4) spread = spread " unsteady"
            verdict = "-"
            g = goal[key]
            if (match(g, /^<= ?[0-9.]+x$/)) { limit = substr(g, 3) + 0; verdict = (judged <= limit) ? "yes" : "NO" }
            else if (match(g, /^< ?[0-9.]+ ms$/)) { limit = substr(g, 2) + 0; verdict = (judged < limit) ? "yes" : "NO" }
            else if (match(g, /^= ?[0-9.]+$/)) { limit = substr(g, 2) + 0; verdict = (a + 0 == limit && b + 0 == limit && met[key] != "NO") ? "yes" : "NO" }
            print part[1] "|" part[2] "|" fmt(o, oursUnit[key]) " (" nOurs[key] " rounds)|" r "|" q "|" spread "|" g "|" verdict
        }
    }' "$1"
}
summarise "$rows" >"$build/bench-summary.txt"

header="operation|size|ours|reference|ratio|spread|goal|met"
echo
echo "Machine: $(nproc) CPUs, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//'); $((SECONDS - started)) s of runs"
echo
column -t -s '|' -o '  ' "$build/bench-summary.txt"
{
    echo "| ${header//|/ | } |"
    echo "|---|---|---:|---:|---:|---|---|---|"
    tail -n +2 "$build/bench-summary.txt" | sed 's/|/ | /g; s/^/| /; s/$/ |/'
} >"$build/bench-results.md"
echo
echo "Markdown: $build/bench-results.md; benchmark reports: $log"
if grep -q '|NO$' "$build/bench-summary.txt"; then
    echo "Some goals are not met (met = NO)."
fi
