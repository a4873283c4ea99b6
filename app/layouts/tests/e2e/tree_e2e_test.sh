#!/usr/bin/env bash
# The tree layout as a user meets it, under a virtual X display: a fixture
# of nested folders, a package named Example.app and a name with a Latin-1
# byte, scanned through the Scan button into a window whose last layout was
# "tree"; Right on the first folder, `*` on another (the budgeted branch
# expansion), a file selected and Delete pressed (`kelvane lists` shows one
# row fewer), Ctrl+Z (the row is back), a double click on a folder (the
# list scopes to it), Ctrl+Up (the scope is left), a search typed (only the
# folders with matches stay, with "n of m" badges) and cleared, and the
# check box column turned on from the header's menu and a folder's box
# checked. A screenshot of each step in OUTPUT-DIR.
#
#   bash app/layouts/tests/e2e/tree_e2e_test.sh KELVANE-APP KELVANE OUTPUT-DIR
#
# Run by hand (its fixed waits are not meant for a loaded machine). Exits
# 77 (skipped) only when Xvfb, the X tools or python3 are missing.
set -uo pipefail
source "$(dirname "$0")/../../../shell/tests/e2e/e2e_helpers.sh"
e2e_begin "app kelvane out" "python3" "$@"

# In the window's own coordinates at its first size (1240 × 780): the Scan
# button's face, the search field, the outline's header (beyond its last
# column), the check box column and the outline's first row (rows are 22 px
# apart).
scan_face=(40 36)
search=(-160 36)
read -ra header_end <<<"${KEL_TREE_HEADER_END_AT:-1200 104}"
check_x=${KEL_TREE_CHECK_X:-233}
read -ra first_row <<<"${KEL_TREE_ROW_AT:-420 ${KEL_TREE_ROW_Y:-122}}"
panel_title="Choose folders or files to list\\."

# Once a scope was chosen the folder path bar shows above the filter bar
# and moves the outline down by `bar` pixels.
bar=0
row_at() { echo "${first_row[0]} $((first_row[1] + bar + 22 * $1))"; }

rows() { list_field rows | head -1; }
click_row() {
  local x y
  read -r x y <<<"$(row_at "$1")"
  click "$main" "$x" "$y"
}

# Does COMMAND (input for the outline) and waits up to 20 s until the
# screen has changed and settled, then shoots it as SHOT.
# shoot_after SHOT COMMAND [ARG...]
shoot_after() {
  local shot=$1 before
  shift
  before=$(screen_sum)
  "$@"
  wait_screen_settled 20 "$before" || fail "$shot: nothing changed on screen"
  shoot "$shot"
}

fresh_home tree
launch_extras_seen
set_preference LastLayout tree
fixture=$work/Fixture
mkdir -p "$fixture/a/deep/er" "$fixture/b" "$fixture/Example.app/Contents"
for i in 1 2 3; do head -c $((i * 1000)) /dev/zero >"$fixture/a/file$i.txt"; done
head -c 5000 /dev/zero >"$fixture/a/deep/er/inner.bin"
printf 'x\n' >"$fixture/a/deep/shallow.txt"
printf 'latin\n' >"$fixture/b/caf"$'\xe9'".txt"
printf 'plist\n' >"$fixture/Example.app/Contents/Info.plist"
printf 'top\n' >"$fixture/top.txt"
start_app
main=$(visible_window Kelvane)
if [[ -z $main ]]; then
  fail "no window"; cat "$home/app.log" >&2
else
  click "$main" "${scan_face[@]}"
  if choose_in_panel "$panel_title" "$fixture"; then
    wait_scans_end 30 || fail "the scan didn't end"
    main=$(visible_window "Fixture.*")
    wait_screen_settled 20
    shoot tree-start
    before=$(rows)
    # The top level is the root's contents by path, as their names order:
    # a, b, Example.app, top.txt.
    click_row 0
    shoot_after tree-right press "$main" Right
    press "$main" Left
    click_row 1
    shoot_after tree-branch press "$main" asterisk
    # Delete the last row (top.txt) and undo it.
    press "$main" End
    press "$main" Delete
    wait_rows $((before - 1)) || fail "Delete: $before rows, then $(rows)"
    wait_screen_settled 20
    shoot tree-deleted
    press "$main" ctrl+z
    wait_rows "$before" || fail "Ctrl+Z: $(rows) rows, wanted $before"
    wait_screen_settled 20
    shoot tree-undone
    # A double click on the first folder scopes the list to it.
    press "$main" Home
    read -r x y <<<"$(row_at 0)"
    double_click "$main" "$x" "$y"
    wait_scope_change None || fail "a double click on \"a\" didn't scope the list"
    scope_a=$(session_scope)
    wait_screen_settled 20
    shoot tree-scoped
    # Up to the scanned folder.
    press "$main" ctrl+Up
    wait_scope_change "$scope_a" || fail "Ctrl+Up left the scope at $(session_scope)"
    wait_screen_settled 20
    shoot tree-unscoped
    bar=${KEL_TREE_PATH_BAR:-35}
    # A search: only the folders with matching files stay, each with its
    # "n of m" badge ("a" holds 3 of the 5 files below it), expanded toward
    # the matches; clearing the search brings every row back.
    click "$main" "${search[@]}"
    type_text "$main" "file"
    wait_pref LastSession 'value and value.get("search") == "file"' || fail "the search didn't apply"
    wait_screen_settled 20
    shoot tree-search
    press "$main" ctrl+a
    press "$main" BackSpace
    wait_pref LastSession 'value and value.get("search") == ""' || fail "the search wasn't cleared"
    wait_screen_settled 20
    shoot tree-search-cleared
    # The check box column, from the header's menu (its third item from
    # the bottom), then the box of folder "a".
    open_popup right_click "$main" "${header_end[0]}" $((header_end[1] + bar)) ||
      fail "no header menu"
    wait_screen_settled 10
    shoot tree-header-menu
    # The open menu has the keyboard.
    before=$(screen_sum)
    xdotool key Up Up Up Return
    wait_until 20 no_popup
    wait_screen_settled 20 "$before"
    read -r _ a_y <<<"$(row_at 0)"
    shoot_after tree-checked click "$main" "$check_x" "$a_y"
    kill -0 "$app_pid" 2>/dev/null || fail "the program went away"
  fi
  quit_app tree "$main"
fi

if ((failures > 0)); then
  echo "$failures failure(s); screenshots in $out"
  exit 1
fi
echo "tree e2e passed; screenshots in $out"
