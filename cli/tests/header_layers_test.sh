#!/usr/bin/env bash
# The layer check keeps the command line off the application: on small
# trees of their own, a file of cli/ that includes a header of app/ fails
# the check (naming the file and the header), a file left out by --except
# passes, and the shared room (usecases/) including cli/ or app/ fails too.
# The tree itself is checked by Cli.HeaderLayers and UseCases.HeaderLayers.
#
#   bash cli/tests/header_layers_test.sh KELVANE KELPROBE
set -euo pipefail
check=$(cd "$(dirname "$0")/../.." && pwd)/scripts/header_layers.sh
work=$(mktemp -d "${TMPDIR:-/tmp}/kellayers-XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

mkdir -p "$work/cli" "$work/usecases" "$work/app/model"
printf '#include "usecases/Shared.h"\n' >"$work/cli/Command.cpp"
printf '#pragma once\n#include "model/Text.h"\n' >"$work/usecases/Shared.h"
printf '#pragma once\n' >"$work/app/model/AppModel.h"

bash "$check" "$work" cli --sources --not-on app >/dev/null 2>&1 || fail "a clean cli/ fails"

printf '#include "app/model/AppModel.h"\n' >"$work/cli/Headless.cpp"
if out=$(bash "$check" "$work" cli --sources --not-on app 2>&1); then
    fail "cli/ including app/ passes"
fi
grep -qF "cli/Headless.cpp includes app/model/AppModel.h" <<<"$out" || fail "not named: $out"
# Headers count without --sources too.
printf '#pragma once\n#include "app/model/AppModel.h"\n' >"$work/cli/Headless.h"
bash "$check" "$work" cli --not-on app >/dev/null 2>&1 && fail "a cli/ header including app/ passes"
rm "$work/cli/Headless.h"
bash "$check" "$work" cli --sources --not-on app --except cli/Headless.cpp >/dev/null 2>&1 ||
    fail "the excepted file still fails"
printf '#include "app/model/AppModel.h"\n' >"$work/cli/Other.cpp"
bash "$check" "$work" cli --sources --not-on app --except cli/Headless.cpp >/dev/null 2>&1 &&
    fail "--except lets a second file through"

bash "$check" "$work" usecases --sources --not-on app --not-on cli >/dev/null 2>&1 ||
    fail "a clean usecases/ fails"
printf '#include "cli/CommandLine.h"\n' >"$work/usecases/Shared.cpp"
bash "$check" "$work" usecases --sources --not-on app --not-on cli >/dev/null 2>&1 &&
    fail "usecases/ including cli/ passes"

[ "$failures" -eq 0 ] && echo "header layers: ok"
exit $((failures > 0))
