#!/usr/bin/env bash
# ci_budget.sh [--cores LIST] [--commit REV] [--log FILE]: how the test command fares
# against CI's budget. Clones REV (default HEAD) into a temporary folder and
# runs `bash scripts/test.sh` there without ccache, as a fresh machine would,
# pinned to the CPUs in LIST (default: 0,1, the two cores CI may have; "all"
# for every core). Prints the wall time, the user and system CPU of the whole
# command, the build's and the tests' share, and whether the wall time is
# within the 40 minutes the test command is allowed on two cores. With --log,
# the test command's output is kept in FILE (ctest's times of each test).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cores=0,1
rev=HEAD
keep_log=
while [[ $# -gt 0 ]]; do
  case $1 in
    --cores) cores=$2; shift 2 ;;
    --commit) rev=$2; shift 2 ;;
    --log) keep_log=$2; shift 2 ;;
    *) echo "usage: ci_budget.sh [--cores LIST|all] [--commit REV] [--log FILE]" >&2; exit 2 ;;
  esac
done

work=$(mktemp -d "${TMPDIR:-/tmp}/kelvane-budget.XXXXXX")
trap 'rm -rf "$work"' EXIT
git -C "$root" worktree add --detach "$work/src" "$rev" >/dev/null 2>&1 ||
  git clone -q "$root" "$work/src"
# The shared folder beside the clone, as CI lays it.
[[ -e "$root/../shared" && ! -e "$work/shared" ]] && ln -s "$(cd "$root/../shared" && pwd)" "$work/shared"

pin=()
[[ $cores != all ]] && pin=(taskset -c "$cores")
log=$work/test.log
# A fresh machine's PATH: a developer's own shims (pyenv's python3 takes
# a fifth of a second to start, and the paths call python3 often) would
# count against the budget.
CCACHE_DISABLE=1 PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin /usr/bin/time -f '%e %U %S' -o "$work/time" \
  "${pin[@]}" bash "$work/src/scripts/test.sh" >"$log" 2>&1 || status=$?
git -C "$root" worktree remove --force "$work/src" >/dev/null 2>&1 || true
[[ -n $keep_log ]] && cp "$log" "$keep_log"

# GNU time puts "Command exited with non-zero status N" before its
# figures when the command fails; the figures are the last line.
read -r wall user sys < <(tail -n 1 "$work/time")
# The test command runs ctest twice (the tests that keep a core busy, then
# the end-to-end paths): the tests' time is the sum of both.
tests=$(sed -n 's/^Total Test time (real) = *\([0-9.]*\) sec.*/\1/p' "$log" |
          awk '{ s += $1 } END { if (NR) print s }')
summary=$(grep -E '^[0-9]+% tests passed' "$log" | paste -sd ';' - || true)
minutes() { awk -v s="$1" 'BEGIN { printf "%.1f", s / 60 }'; }
echo "cores:        ${cores}"
echo "wall:         $(minutes "$wall") min"
echo "user CPU:     $(minutes "$user") min"
echo "system CPU:   $(minutes "$sys") min"
echo "tests (wall): $(minutes "${tests:-0}") min"
echo "build (wall): $(minutes "$(awk -v w="$wall" -v t="${tests:-0}" 'BEGIN { print w - t }')") min"
echo "result:       ${summary:-no test summary} (exit ${status:-0})"
if [[ $cores != all ]] && awk -v w="$wall" 'BEGIN { exit !(w > 2400) }'; then
  echo "over budget: the test command must finish within 40 minutes on two cores" >&2
  exit 1
fi
exit "${status:-0}"
