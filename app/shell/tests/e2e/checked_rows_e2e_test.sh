#!/usr/bin/env bash
# The breadcrumb and the checked rows' bar as a user meets them, under a
# virtual X display, over a folder "deep" with a/b/c inside, scanned by
# `kelvane scan`, no longer tracked (a plain list, which loses the rows of
# what moves to the Trash) and opened at launch:
# - a double click on the folder row "b" scopes the list to deep/a/b: the
#   bar shows home, "deep", "a" and "b"; clicking "a" scopes to it, home
#   shows the whole list and hides the bar;
# - two files checked, "More" ▸ "Move Checked to Trash…" ▸ "Move to Trash": the
#   files are in $XDG_DATA_HOME/Trash/files with their .trashinfo entries
#   and the list has two rows fewer (`kelvane lists --json`);
# - two more checked, one of them deleted on disk first, moved to the Trash:
#   the failure is reported and the other file still goes;
# - "More" ▸ "Remove Checked from List", then Ctrl+Z: the rows come back;
# - "Uncheck All" hides the bar.
# Screenshots in OUTPUT-DIR.
#
#   bash app/shell/tests/e2e/checked_rows_e2e_test.sh KELVANE-APP KELVANE OUTPUT-DIR
#
# Exits 77 (skipped) when Xvfb, the X tools or python3 are missing.
set -uo pipefail
source "$(dirname "$0")/e2e_helpers.sh"
e2e_begin "app kelvane out" "python3" "$@"

# In the window's own coordinates at its first size: the table's rows (the
# first at 128, 22 apart; 32 lower while the breadcrumb shows), a point in
# the name column and the check boxes' column; the breadcrumb's home
# button and its "a" button; the status bar's "More" and "Uncheck All"
# (right of the scan coverage button).
name_x=300
check_x=235
row_at() { echo $((128 + 22 * $1)); }
scoped_row_at() { echo $((160 + 22 * $1)); }
crumb_y=77
crumb_home_x=248
crumb_a_x=353
more=(637 -16)
uncheck_all=(678 -16)

# Checks the rows of the scoped list at the indexes given, by their boxes.
# (The program takes input in order: no wait between the clicks.)
check_rows() {
  for index in "$@"; do
    click "$main" "$check_x" "$(scoped_row_at "$index")"
  done
}

# Opens "More" and picks its item after DOWN presses (the separator is
# skipped: 1 New List from Checked…, 2 Remove Checked from List, 3 Move
# Checked to Trash…).
more_item() {
  open_popup click "$main" "${more[@]}" || { fail "\"More\" opened no menu"; return 1; }
  for _ in $(seq "$1"); do xdotool key Down; done
  if [[ -n ${2:-} ]]; then
    wait_screen_settled 10
    shoot "$2"
  fi
  xdotool key Return
  wait_until 20 no_popup
}

# Confirms the Trash question titled TITLE with its "Move to Trash" button (the
# first, which has the focus), after a screenshot named SHOT.
# confirm_bin TITLE SHOT
confirm_bin() {
  local alert
  alert=$(visible_window "$1")
  [[ -n $alert ]] || { fail "no Trash question titled \"$1\""; return 1; }
  wait_screen_settled 10
  shoot "$2"
  xdotool key space
  wait_hidden "$1" || fail "the Trash question stayed open"
}

# The message that a move to the Trash failed, once it shows (up to 30 s).
bin_failure() {
  xdotool search --onlyvisible --name "item couldn|couldn.t be moved" 2>/dev/null | head -1
}
bin_failure_shown() { [[ -n $(bin_failure) ]]; }

trash=
in_trash() {
  [[ -f $trash/files/$1 && -f $trash/info/$1.trashinfo ]]
}

fresh_home checked
trash=$XDG_DATA_HOME/Trash
fixture=$work/deep
mkdir -p "$fixture/a/b/c"
for i in 1 2 3; do printf 'top%s\n' "$i" >"$fixture/top$i.txt"; done
printf 'a\n' >"$fixture/a/a1.txt"
printf 'b\n' >"$fixture/a/b/b1.txt"
for i in 1 2 3 4; do printf 'c%s\n' "$i" >"$fixture/a/b/c/c$i.txt"; done
"$kelvane" scan "$fixture" >/dev/null 2>&1 || fail "kelvane scan failed"
"$kelvane" history "$fixture" --forget >/dev/null 2>&1 || fail "kelvane history --forget failed"
[[ $(newest_rows) == 12 ]] || fail "the fixture lists $(newest_rows) rows, not 12"
start_on_list "$(list_field id | head -1)"
start_app
main=$(visible_window deep)
if [[ -z $main ]]; then
  fail "the list's window didn't show"
  cat "$home/app.log" >&2
  exit 1
fi
wait_screen_settled 30

# --- The breadcrumb -----------------------------------------------------------
# Rows of the whole list: top1-3, a, a1, b (6th), b1, c, c1-c4.
double_click "$main" "$name_x" "$(row_at 5)"
wait_scope_change None || fail "breadcrumb: a double click on \"b\" didn't scope the list"
scope_b=$(session_scope)
wait_screen_settled 10
shoot crumbs-b
click "$main" "$crumb_a_x" "$crumb_y"
wait_scope_change "$scope_b" || fail "breadcrumb: \"a\" didn't rescope the list"
[[ $(session_scope) != None ]] || fail "breadcrumb: \"a\" showed the whole list"
wait_screen_settled 10
shoot crumbs-a
click "$main" "$crumb_home_x" "$crumb_y"
wait_scope_change "$(session_scope)"
[[ $(session_scope) == None ]] || fail "breadcrumb: home left the scope at $(session_scope)"
wait_screen_settled 10
shoot crumbs-home

# --- The checked rows to the Trash ------------------------------------------------
# Back into b: b1, c, c1, c2, c3, c4.
double_click "$main" "$name_x" "$(row_at 5)"
wait_scope_change None || fail "checked: no scope"
wait_screen_settled 10
xdotool key Escape
# The first check goes through the row menu (its 7th item, "Check"): the
# check boxes show from then on.
click "$main" "$name_x" "$(scoped_row_at 2)"
xdotool keydown ctrl
click "$main" "$name_x" "$(scoped_row_at 3)"
xdotool keyup ctrl
open_popup right_click "$main" "$name_x" "$(scoped_row_at 3)" ||
  fail "checked: no row menu"
for _ in $(seq 7); do xdotool key Down; done
xdotool key Return
wait_until 20 no_popup
wait_screen_settled 10
shoot checked-two
more_item 3 checked-more-menu
if confirm_bin "Move 2 checked items to the Trash\\?" checked-bin-question; then
  wait_rows 10 || fail "bin: the list has $(newest_rows) rows, not 10"
  for name in c1.txt c2.txt; do
    in_trash "$name" || fail "bin: $name isn't in $trash with its .trashinfo"
    [[ ! -e $fixture/a/b/c/$name ]] || fail "bin: $name is still in its folder"
  done
  grep -q "^Path=$fixture/a/b/c/c1.txt\$" "$trash/info/c1.txt.trashinfo" ||
    fail "bin: c1.txt.trashinfo doesn't name where it was: $(cat "$trash/info/c1.txt.trashinfo")"
fi
wait_screen_settled 10
shoot checked-binned

# --- A checked file gone on disk ---------------------------------------------------
# Rows now: b1, c, c3, c4; c3 deleted behind the program's back.
check_rows 2 3
rm -f "$fixture/a/b/c/c3.txt"
more_item 3
if confirm_bin "Move 2 checked items to the Trash\\?" checked-bin-question-2; then
  wait_until 30 bin_failure_shown
  failure=$(bin_failure)
  if [[ -z $failure ]]; then
    fail "gone: no failure message showed"
  else
    wait_screen_settled 10
    shoot checked-bin-failure
    xdotool key Return
    wait_until 20 window_unmapped "$failure" || fail "gone: Return left the failure message open"
  fi
  in_trash c4.txt || fail "gone: c4.txt didn't go to the Trash"
  wait_rows 9 || fail "gone: the list has $(newest_rows) rows, not 9"
fi

# --- Remove Checked from List, then Ctrl+Z --------------------------------------------
# Rows now: b1, c, c3 (still checked, its move failed); b1 checked too.
check_rows 0
before=$(newest_rows)
more_item 2
wait_rows $((before - 2)) || fail "remove: the list has $(newest_rows) rows, not $((before - 2))"
shoot checked-removed
press "$main" ctrl+z
wait_rows "$before" || fail "undo: Ctrl+Z brought the list to $(newest_rows) rows, not $before"
wait_screen_settled 10
shoot checked-undone

# --- Uncheck All -------------------------------------------------------------------
check_rows 0
wait_screen_settled 10
shoot checked-before-uncheck
before=$(screen_sum)
click "$main" "${uncheck_all[@]}"
wait_screen_settled 10 "$before"
shoot checked-unchecked

quit_app checked "$main"
((failures == 0)) && echo "checked rows e2e passed; screenshots in $out"
exit $((failures > 0))
