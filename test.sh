#!/usr/bin/env bash
# Sets up what is missing on a Debian 12 machine, builds everything and runs every test.
# Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/deps.sh
# The build's and the client's packages, and those only the tests use (LibreOffice...).
tesmora_install_deps test

BUILD_DIR=${BUILD_DIR:-build/release}
JOBS=${JOBS:-$(nproc)}
# Optimised without debug information: the test build stays small enough for
# machines with little free disk. Developers who debug configure their own folder.
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" >/dev/null
cmake --build "$BUILD_DIR" -j "$JOBS"
cd "$BUILD_DIR"
# Tests that start servers use ephemeral ports and temporary folders, so they run in parallel.
# Many of them spend most of their time waiting (for a server, a timer, a stalled peer), so
# twice as many run as there are jobs: on 2 cores the whole run took 16 minutes instead of 25.
CTEST_JOBS=${CTEST_JOBS:-$((JOBS * 2))}
ctest --output-on-failure -j "$CTEST_JOBS" --timeout 600 "$@"
