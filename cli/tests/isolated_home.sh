# Sourced by the command tests that drive the tool in a home of their own,
# after `set -uo pipefail`: makes $work (named after $test_name, removed at
# exit), a home, data, cache and runtime folder inside it, the UTC zone and
# the C.UTF-8 locale (a test may set another after), the isolated
# preferences, and `fail`, which counts into $failures.
work=$(mktemp -d "${TMPDIR:-/tmp}/kel${test_name}test-XXXXXX")
trap 'rm -rf "$work"' EXIT
export HOME=$work/home XDG_DATA_HOME=$work/data XDG_CACHE_HOME=$work/cache
export XDG_RUNTIME_DIR=$work/run TZ=UTC LANG=C.UTF-8
mkdir -p "$HOME" && mkdir -m 700 "$XDG_RUNTIME_DIR"
. "$(dirname "${BASH_SOURCE[0]}")/isolated_preferences.sh"
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
