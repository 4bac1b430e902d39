#!/usr/bin/env bash
# Runs a command with BELMARRO_TEST_PG_URL pointing at a throw-away local
# PostgreSQL server (tools/start-postgres.sh), started for it and stopped after,
# unless the variable names a server already. Without a server the command
# still runs, and the PostgreSQL tests skip with a reason.
#     bash tools/with-postgres.sh ctest --test-dir build
#
# The server's set-up messages (initdb's and pg_ctl's) go to a log file, not
# the terminal: $BELMARRO_PG_LOG, by default /tmp/belmarro-pg-<uid>.log.
set -euo pipefail
here=$(dirname "$0")
log=${BELMARRO_PG_LOG:-${TMPDIR:-/tmp}/belmarro-pg-$(id -u).log}

if [ -z "${BELMARRO_TEST_PG_URL:-}" ]; then
    if pg_env=$(bash "$here/start-postgres.sh" 2>"$log"); then
        eval "$pg_env"
        trap 'bash "$here/start-postgres.sh" stop >>"$log" 2>&1 || true' EXIT
    else
        echo "warning: no PostgreSQL server could be started (see $log); the PostgreSQL tests will be skipped" >&2
    fi
fi
"$@"
