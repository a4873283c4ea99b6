#!/usr/bin/env bash
# Sets up the machine and builds the release configuration. Without
# arguments it starts the desktop program, kelvane-app (which needs a
# display); with arguments it runs the kelvane command-line tool with them,
# e.g. `scan ~/Documents` to scan a folder into the library or `lists` to
# print the stored lists. The libraries compile as unity builds, as the test
# command's do, which shortens a first build on few cores.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"
dir="$root/build/release"
bash "$root/scripts/build.sh" "$dir" -DCMAKE_BUILD_TYPE=Release -DKELVANE_TESTS=OFF -DKELVANE_BENCH=OFF \
  -DKELVANE_UNITY=ON >/dev/null
if [[ $# -eq 0 ]]; then exec "$dir/app/shell/kelvane-app"; fi
exec "$dir/cli/kelvane" "$@"
