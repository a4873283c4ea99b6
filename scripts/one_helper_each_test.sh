#!/usr/bin/env bash
# one_helper_each.sh passes on a tree whose helpers are in their homes and
# fails on one with a second of each kind: an XDG look-up, a switch and a
# table of plural kind names, a grouping loop, a trailing-slash loop. Comment lines and tests are
# passed over.
#
#   bash scripts/one_helper_each_test.sh REPOSITORY-ROOT
set -euo pipefail
root=$(cd "$1" && pwd)
check="$root/scripts/one_helper_each.sh"
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT

mkdir -p "$tree/model/tests" "$tree/app/values"
cp "$root/model/XdgFolders.cpp" "$root/model/FileKindNames.cpp" "$root/model/NumberText.cpp" \
    "$root/model/TrailingSlashes.cpp" "$tree/model/"
cat >"$tree/app/values/Clean.cpp" <<'CPP'
// Mentions in comments pass: getenv("XDG_DATA_HOME"), return "Applications";
std::string cacheFolder() { return xdgUserFolder(XdgVariable::cacheHome).bytes(); }
CPP
cat >"$tree/model/tests/SavesTheVariable.cpp" <<'CPP'
const char* saved = std::getenv("XDG_CONFIG_HOME");
CPP
bash "$check" "$tree" >/dev/null || { echo "FAIL: the clean tree does not pass" >&2; exit 1; }

failures=0
# expect NAME TEXT: the tree with TEXT in app/values/NAME fails and names it.
expect() {
    printf '%s\n' "$2" >"$tree/app/values/$1"
    if out=$(bash "$check" "$tree" 2>&1); then
        echo "FAIL: a second helper passes: $2" >&2
        failures=1
    elif ! grep -q "app/values/$1" <<<"$out"; then
        echo "FAIL: the report does not name app/values/$1: $out" >&2
        failures=1
    fi
    rm "$tree/app/values/$1"
}
expect Xdg.cpp '    const char* data = std::getenv("XDG_DATA_HOME");'
expect QtXdg.cpp '    const QString config = qEnvironmentVariable("XDG_CONFIG_HOME");'
expect Switch.cpp '            return "Applications";'
expect Table.cpp '    {FileKind::application, "Applications"},'
expect Filters.cpp '    {KindFilter::application, "Applications"},'
expect Grouping.cpp "        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';"
expect Slashes.cpp "    while (root.size() > 1 && root.back() == '/') root.pop_back();"
[ $failures -eq 0 ] && echo "one_helper_each.sh tells a second helper of each kind."
exit $failures
