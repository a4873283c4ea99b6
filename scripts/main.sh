#!/usr/bin/env bash
# Sets up the machine, builds the release configuration and runs the kelvane
# command-line tool with the given arguments (by default it lists the columns).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"
dir="$root/build/release"
bash "$root/scripts/build.sh" "$dir" -DCMAKE_BUILD_TYPE=Release -DKELVANE_TESTS=OFF -DKELVANE_BENCH=OFF >/dev/null
if [[ $# -eq 0 ]]; then set -- columns; fi
exec "$dir/cli/kelvane" "$@"
