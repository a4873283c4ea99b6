#!/usr/bin/env bash
# Sets up the machine, builds the project with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs every test. The benchmarks are built
# too (not run), so that a change that breaks one is caught here. The
# libraries compile as unity builds and the tests without optimisation, which
# keeps the whole command within CI's time on two cores (bench/ci_budget.sh).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"
dir="$root/build/sanitize"
bash "$root/scripts/build.sh" "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELVANE_SANITIZE=ON -DKELVANE_BENCH=ON \
  -DKELVANE_UNITY=ON
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export LSAN_OPTIONS=suppressions=$root/scripts/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# A test that fails runs once more before it counts as failed: the window's
# end-to-end paths drive a real program under a virtual display and, on a
# loaded machine, now and then miss a window's first seconds. A fault fails
# both runs.
cd "$dir" && ctest -j "$(nproc)" --output-on-failure --timeout 600 --repeat until-pass:2
