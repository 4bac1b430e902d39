#!/usr/bin/env bash
# The whole test suite under AddressSanitizer and UndefinedBehaviorSanitizer,
# leaks included, in its own build folder (build-asan, or $ASAN_BUILD_DIR).
# Any report fails the run. Leaks inside system libraries that the project
# cannot free (fontconfig, Qt's platform plugins) are listed, with reasons, in
# tests/reliability/lsan.supp.
#
#     tools/run-sanitizers.sh                  # every test (PostgreSQL ones need BELMARRO_TEST_PG_URL)
#     tools/run-sanitizers.sh -L fast          # extra arguments go to ctest
set -euo pipefail
cd "$(dirname "$0")/.."
# Lets ccache reuse objects between clones of the tree in other folders.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD}
root=$PWD
build=${ASAN_BUILD_DIR:-build-asan}

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DENABLE_SANITIZERS=ON -DBELMARRO_WERROR=ON >/dev/null
cmake --build "$build" -j "$(nproc)"

# halt_on_error / abort_on_error: the first report ends the test with a failure.
# detect_leaks: LeakSanitizer at exit. detect_stack_use_after_return: catches
# references to a finished function's locals. strict_string_checks and
# check_initialization_order: the stricter checks, cheap here.
# intercept_tls_get_addr=0: LeakSanitizer does not walk the thread-local
# blocks of libraries loaded at run time (Qt's plugins). With GCC 12's
# sanitizer on Debian 12's glibc that walk reads a garbage block once a
# process has loaded enough of them, and the tracer crashes at exit after
# every test passed (test_desktop, which shows every screen, did).
export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1:abort_on_error=1:detect_stack_use_after_return=1:strict_string_checks=1:check_initialization_order=1:strict_init_order=1:print_summary=1:intercept_tls_get_addr=0"
# The build stops at the first undefined behaviour (-fno-sanitize-recover);
# this prints where.
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:print_summary=1"
export LSAN_OPTIONS="suppressions=$root/tests/reliability/lsan.supp:print_suppressions=0"

ctest --test-dir "$build" --output-on-failure -j "$(nproc)" "$@"
