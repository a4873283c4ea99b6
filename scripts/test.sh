#!/usr/bin/env bash
# Sets up the machine, builds the project with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs every test. The benchmarks are built
# too (not run), so that a change that breaks one is caught here. Among the
# tests are the script checks: the folders' include layers and the sources'
# formatting (scripts/format_check.sh, test Sources.Format). The
# libraries and tests compile as unity builds, the tests without optimisation,
# the standard library's, JSON's and Qt's headers are precompiled once for
# all the targets compiled alike (cmake/KelPrecompiled.cmake), and each test
# program runs as four processes rather than one a test, which keeps the
# whole command within CI's time on two cores (bench/ci_budget.sh).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"
dir="$root/build/sanitize"
bash "$root/scripts/build.sh" "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELVANE_SANITIZE=ON -DKELVANE_BENCH=ON \
  -DKELVANE_UNITY=ON -DKELVANE_PCH=ON -DKELVANE_TEST_SHARDS=4
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export LSAN_OPTIONS=suppressions=$root/scripts/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# A test that fails runs once more before it counts as failed: the window's
# end-to-end paths drive a real program under a virtual display and, on a
# loaded machine, now and then miss a window's first seconds. A fault fails
# both runs.
#
# The tests that keep a core busy run first, one a core. The end-to-end
# paths follow in a phase of their own: each mostly waits (for a window, a
# file, the screen to settle) on about a tenth of a core, so they run three
# a core, at most twelve at once (each has its own display and program).
cores=$(nproc)
paths=$((cores * 3 < 12 ? cores * 3 : 12))
cd "$dir"
status=0
ctest -j "$cores" -LE e2e --output-on-failure --timeout 600 --repeat until-pass:2 || status=$?
ctest -j "$paths" -L e2e --output-on-failure --timeout 600 --repeat until-pass:2 || status=$?
exit "$status"
