#!/usr/bin/env bash
# How fast the programs start, warm (best of 20):
#   - `kelvane help` (the goal: at most 30 ms);
#   - `kelvane lists` on the cached 1,000,000-row bench library
#     ($TMPDIR/kelvane-viewbench, made by the view benchmarks), when present;
#   - `kelvane-app` from its start to its first shown window under Xvfb
#     (best of 5), when Xvfb and xdotool are installed.
# Prints one line per figure, then one JSON object as the last line.
#
#   bash bench/cli_start.sh BUILD-DIR        (a Release build is what counts)
set -euo pipefail
build=${1:?usage: cli_start.sh BUILD-DIR}
kelvane=$build/cli/kelvane
app=$build/app/shell/kelvane-app
runs=20

# Milliseconds of the fastest of `runs` runs of the command.
best_of() {
  local count=$1; shift
  local best=
  for _ in $(seq "$count"); do
    local start=$EPOCHREALTIME
    "$@" >/dev/null 2>&1
    local end=$EPOCHREALTIME
    local ms
    ms=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.1f", (b - a) * 1000 }')
    if [[ -z $best ]] || awk -v m="$ms" -v b="$best" 'BEGIN { exit !(m < b) }'; then best=$ms; fi
  done
  echo "$best"
}

"$kelvane" help >/dev/null 2>&1  # warm the page cache
help_ms=$(best_of "$runs" "$kelvane" help)
libraries=$(ldd "$kelvane" | wc -l)
verdict=$(awk -v m="$help_ms" 'BEGIN { print (m <= 30) ? "within" : "OVER" }')
echo "kelvane help: $help_ms ms (best of $runs, $libraries libraries; $verdict the 30 ms goal)"

lists_ms=null
bench_library=${TMPDIR:-/tmp}/kelvane-viewbench/Library.sqlite
if [[ -f $bench_library ]]; then
  lists_ms=$(best_of "$runs" "$kelvane" lists --library "$bench_library")
  echo "kelvane lists (1,000,000-row library): $lists_ms ms"
else
  echo "kelvane lists: skipped, no bench library at $bench_library (run ViewBench once)"
fi

app_ms=null
if [[ -x $app ]] && command -v xvfb-run >/dev/null && command -v xdotool >/dev/null; then
  app_ms=$(xvfb-run -a -s "-screen 0 1400x900x24" bash -c '
    app=$1
    home=$(mktemp -d); trap "rm -rf \"$home\"" EXIT
    mkdir -m 700 "$home/run"
    export HOME=$home XDG_DATA_HOME=$home/data XDG_CONFIG_HOME=$home/config
    export XDG_CACHE_HOME=$home/cache XDG_RUNTIME_DIR=$home/run
    unset WAYLAND_DISPLAY QT_QPA_PLATFORM
    best=
    for _ in 1 2 3 4 5; do
      start=$EPOCHREALTIME
      "$app" 2>/dev/null & pid=$!
      timeout 20 xdotool search --sync --onlyvisible --name "^Kelvane\$" >/dev/null
      end=$EPOCHREALTIME
      kill "$pid"; wait "$pid" 2>/dev/null
      ms=$(awk -v a="$start" -v b="$end" "BEGIN { printf \"%.1f\", (b - a) * 1000 }")
      if [[ -z $best ]] || awk -v m="$ms" -v b="$best" "BEGIN { exit !(m < b) }"; then best=$ms; fi
    done
    echo "$best"' _ "$app")
  echo "kelvane-app to its first shown window: $app_ms ms (best of 5, Xvfb)"
else
  echo "kelvane-app: skipped (not built, or no xvfb-run/xdotool)"
fi
echo "{\"bench\": \"cli_start\", \"helpMs\": $help_ms, \"listsMs\": $lists_ms, \"appFirstWindowMs\": $app_ms, \"helpLibraries\": $libraries}"
