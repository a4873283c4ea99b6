#!/usr/bin/env bash
# Sets up the machine, builds the release configuration and runs the kelvane
# command-line tool with the given arguments, e.g. `scan ~/Documents` to scan
# a folder into the library; without arguments it prints the stored lists.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"
dir="$root/build/release"
bash "$root/scripts/build.sh" "$dir" -DCMAKE_BUILD_TYPE=Release -DKELVANE_TESTS=OFF -DKELVANE_BENCH=OFF >/dev/null
if [[ $# -eq 0 ]]; then set -- lists; fi
exec "$dir/cli/kelvane" "$@"
