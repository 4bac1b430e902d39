#!/usr/bin/env bash
# Starts a throw-away PostgreSQL cluster for the data layer's tests and prints
# the line that points the tests at it:
#
#     eval "$(tools/start-postgres.sh)"     # start (or reuse) and export BELMARRO_TEST_PG_URL
#     tools/start-postgres.sh stop          # stop it and delete its folder
#
# The cluster lives in $BELMARRO_PG_DIR (default /tmp/belmarro-pg-<uid>), trusts
# every local connection (unix socket in that folder and 127.0.0.1 only) and
# listens on $BELMARRO_PG_PORT (default 55432, or the next free port). Run as
# root, the server runs as the `postgres` OS user, since initdb refuses root.
# Everything except the export line goes to stderr.
set -euo pipefail

DIR="${BELMARRO_PG_DIR:-${TMPDIR:-/tmp}/belmarro-pg-$(id -u)}"
PORT="${BELMARRO_PG_PORT:-55432}"
DB=belmarro_test
SUPERUSER=postgres

log() { echo "start-postgres: $*" >&2; }
die() {
    log "$*"
    exit 1
}

find_bindir() {
    local candidate
    for candidate in /usr/lib/postgresql/15/bin /usr/lib/postgresql/*/bin; do
        if [[ -x "$candidate/initdb" && -x "$candidate/pg_ctl" ]]; then
            echo "$candidate"
            return
        fi
    done
    if command -v pg_config >/dev/null && [[ -x "$(pg_config --bindir)/initdb" ]]; then
        pg_config --bindir
        return
    fi
    if command -v initdb >/dev/null; then
        dirname "$(command -v initdb)"
        return
    fi
    die "no PostgreSQL server binaries found (install the Debian package 'postgresql')"
}
BIN="$(find_bindir)"

# Runs a command as the user that owns the cluster.
as_owner() {
    if [[ $(id -u) -eq 0 ]]; then
        runuser -u postgres -- "$@"
    else
        "$@"
    fi
}

port_in_use() {
    # bash's /dev/tcp connects only when something listens there.
    (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null
}

is_running() {
    [[ -f "$DIR/data/PG_VERSION" ]] && as_owner "$BIN/pg_ctl" -D "$DIR/data" status >/dev/null 2>&1
}

stop_cluster() {
    if is_running; then
        as_owner "$BIN/pg_ctl" -D "$DIR/data" -m fast -w stop >&2
    fi
    rm -rf "$DIR"
    log "stopped and removed $DIR"
}

start_cluster() {
    if is_running; then
        PORT="$(cat "$DIR/port")"
        log "reusing the running cluster in $DIR on port $PORT"
    else
        rm -rf "$DIR"
        mkdir -p "$DIR/socket"
        if [[ $(id -u) -eq 0 ]]; then
            id postgres >/dev/null 2>&1 || die "the OS user 'postgres' does not exist"
            chown -R postgres: "$DIR"
        fi
        chmod 700 "$DIR"
        local tries=0
        while port_in_use "$PORT"; do
            PORT=$((PORT + 1))
            tries=$((tries + 1))
            ((tries < 50)) || die "no free port found near ${BELMARRO_PG_PORT:-55432}"
        done
        echo "$PORT" >"$DIR/port"

        as_owner "$BIN/initdb" -D "$DIR/data" -U "$SUPERUSER" -A trust -E UTF8 --locale=C.UTF-8 >&2 ||
            as_owner "$BIN/initdb" -D "$DIR/data" -U "$SUPERUSER" -A trust -E UTF8 --locale=C >&2
        cat >>"$DIR/data/postgresql.conf" <<EOF
listen_addresses = '127.0.0.1'
port = $PORT
unix_socket_directories = '$DIR/socket'
EOF
        # Only the socket and the loopback address, both trusted.
        cat >"$DIR/data/pg_hba.conf" <<EOF
local all all trust
host  all all 127.0.0.1/32 trust
EOF
        as_owner "$BIN/pg_ctl" -D "$DIR/data" -l "$DIR/server.log" -w -t 60 start >&2 ||
            {
                cat "$DIR/server.log" >&2 || true
                die "the server did not start"
            }
        log "started in $DIR on port $PORT (socket folder $DIR/socket)"
    fi
    if ! as_owner "$BIN/psql" -h "$DIR/socket" -p "$PORT" -U "$SUPERUSER" -d postgres -tAc \
        "SELECT 1 FROM pg_database WHERE datname = '$DB'" | grep -q 1; then
        as_owner "$BIN/createdb" -h "$DIR/socket" -p "$PORT" -U "$SUPERUSER" "$DB" >&2
    fi
    echo "export BELMARRO_TEST_PG_URL=postgresql://$SUPERUSER@127.0.0.1:$PORT/$DB"
}

case "${1:-start}" in
start) start_cluster ;;
stop) stop_cluster ;;
*) die "usage: $0 [start|stop]" ;;
esac
