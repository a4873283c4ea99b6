# shellcheck shell=bash
# Sourced by the command and end-to-end tests that hold a scan while it
# runs: a tree big enough for a scan to reach its test gate (its first rows
# written).

# big_tree DIR FOLDERS FILES: DIR holding FOLDERS folders of FILES empty
# files each.
big_tree() {
    local dir=$1 d
    mkdir -p "$dir"
    for d in $(seq 1 "$2"); do
        mkdir "$dir/d$d"
        (cd "$dir/d$d" && seq -f "f%g.txt" 1 "$3" | xargs touch)
    done
}
