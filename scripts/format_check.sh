#!/usr/bin/env bash
# The C++ sources are formatted as .clang-format says: runs `clang-format
# --dry-run -Werror` over every tracked .cpp and .h of the repository (every
# one under its folders when it is not a git checkout, build folders aside)
# and fails naming the files that differ, with clang-format's first lines of
# each difference. `clang-format -i FILE` formats a file. clang-format comes
# with scripts/packages.txt; without it the check fails and says so.
#
#   bash scripts/format_check.sh REPOSITORY-ROOT
set -euo pipefail
cd "$1"
if ! command -v clang-format >/dev/null; then
    echo "FAIL: clang-format is not installed (bash scripts/setup.sh installs it)" >&2
    exit 1
fi

if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    list_sources() { git ls-files -z -- '*.cpp' '*.h'; }
else
    list_sources() {
        find . \( -path './build' -o -path './build-*' -o -path './.git' \) -prune -o \
            \( -name '*.cpp' -o -name '*.h' \) -type f -printf '%P\0'
    }
fi

# Sixty-four files a run, a few runs at once, each writing what it says to
# a file of its own: clang-format names each difference "FILE:LINE:COLUMN:
# error: code should be clang-formatted", then shows the line and a caret.
said=$(mktemp -d "${TMPDIR:-/tmp}/format-check.XXXXXX")
trap 'rm -rf "$said"' EXIT
list_sources | xargs -0 -r -n 64 -P "$(nproc)" sh -c \
    'clang-format --dry-run -Werror "$@" >"$(mktemp -p "$0")" 2>&1 || true' "$said"
report=$(find "$said" -type f -exec cat {} +)
files=$(sed -n 's/^\([^:]*\):[0-9]*:[0-9]*: error: .*/\1/p' <<<"$report" | sort -u)
if [ -n "$files" ]; then
    count=$(wc -l <<<"$files")
    [ "$count" -eq 1 ] && differ="file differs" || differ="files differ"
    echo "FAIL: $count $differ from .clang-format (clang-format -i FILE formats one):" >&2
    sed 's/^/  /' <<<"$files" >&2
    echo >&2
    head -n 60 <<<"$report" >&2
    exit 1
fi
# Anything else clang-format said (a file it couldn't read, a bad option)
# fails too, rather than passing unchecked.
if [ -n "$report" ]; then
    echo "FAIL: clang-format could not check the sources:" >&2
    head -n 20 <<<"$report" >&2
    exit 1
fi
echo "$(list_sources | tr -cd '\0' | wc -c) sources formatted as .clang-format says"
