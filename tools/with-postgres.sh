#!/usr/bin/env bash
# Runs a command with BELMARRO_TEST_PG_URL pointing at a throw-away local
# PostgreSQL server (tools/start-postgres.sh), started for it and stopped after,
# unless the variable names a server already. Without a server the command
# still runs, and the PostgreSQL tests skip with a reason.
#     bash tools/with-postgres.sh ctest --test-dir build
set -euo pipefail
here=$(dirname "$0")

if [ -z "${BELMARRO_TEST_PG_URL:-}" ]; then
    if pg_env=$(bash "$here/start-postgres.sh"); then
        eval "$pg_env"
        trap 'bash "$here/start-postgres.sh" stop >/dev/null 2>&1 || true' EXIT
    else
        echo "warning: no PostgreSQL server could be started; the PostgreSQL tests will be skipped" >&2
    fi
fi
"$@"
