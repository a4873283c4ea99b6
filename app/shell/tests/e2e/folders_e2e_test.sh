#!/usr/bin/env bash
# Tracked folders in the sidebar as a user meets them, under a virtual X
# display: one folder scanned three times by `kelvane scan` (a file added
# before the third), a second folder of the same name elsewhere, and a
# third folder scanned once. Its scans unfold under the folder's row; Keep
# Last ▸ 2 Scans asks "Delete 1 older scan of “Photos”?", Cancel keeps
# three scans and the confirmation leaves two (`kelvane history`); Rename…
# to " Photos 2 " stores "Photos 2"; Remove Folder… keeps one folder's
# scans as lists and deletes the other's; Delete Scan… on a folder's only
# scan takes the folder away. Screenshots in OUTPUT-DIR.
#
#   bash app/shell/tests/e2e/folders_e2e_test.sh KELVANE-APP KELVANE OUTPUT-DIR
#
# Exits 77 (skipped) only when Xvfb, the X tools or python3 are missing.
set -uo pipefail
source "$(dirname "$0")/e2e_helpers.sh"
e2e_begin "app kelvane out" "python3" "$@"

# The sidebar's rows in the window's first size: the arrow and the middle
# of the first three rows of the Folders section.
arrow_x=7
row_x=80
row_y=(100 136 172)
# The row menus' items, in the order Down reaches them: a folder's Scan
# Again, Scan Again With, Compare, Verify Files…, Schedule…, Rename…, Keep
# Last, Show in File Manager, Remove Folder…; a newest scan's Compare, Scan
# Again, Scan Again With, Save Scan, Show in File Manager, Delete Scan….

fresh_home folders
launch_extras_seen
mkdir -p "$work/a/Photos" "$work/b/Photos" "$work/c/Only"
printf 'one\n' >"$work/a/Photos/one.txt"
printf 'b\n' >"$work/b/Photos/b.txt"
printf 'c\n' >"$work/c/Only/c.txt"
for _ in 1 2; do "$kelvane" scan "$work/a/Photos" >/dev/null 2>&1 || fail "kelvane scan failed"; done
printf 'two\n' >"$work/a/Photos/two.txt"
"$kelvane" scan "$work/a/Photos" >/dev/null 2>&1 || fail "kelvane scan failed"
"$kelvane" scan "$work/b/Photos" >/dev/null 2>&1 || fail "kelvane scan failed"
"$kelvane" scan "$work/c/Only" >/dev/null 2>&1 || fail "kelvane scan failed"

start_app
main=$(visible_window Kelvane)
if [[ -z $main ]]; then
  fail "folders: no window"
  cat "$home/app.log" >&2
else
  wait_screen_settled 30
  shoot folders
  # "Only" comes first, then the two folders named Photos.
  before=$(screen_sum)
  click "$main" "$arrow_x" "${row_y[2]}"
  wait_screen_settled 10 "$before"
  shoot folders-expanded
  before=$(screen_sum)
  click "$main" "$arrow_x" "${row_y[2]}"
  wait_screen_settled 10 "$before"
  shoot folders-folded

  # Keep Last ▸ 2 Scans on the three-scan folder: Cancel keeps three.
  question="Delete Older Scans"
  row_menu "${row_y[2]}" 7 Right
  if [[ -z $(visible_window "$question") ]]; then
    fail "keep last: no question"
  else
    shoot keep-last-question
    # Return presses Cancel, never the destructive button.
    xdotool key Return
    wait_hidden "$question" || fail "keep last: Return left the question open"
    [[ $(folder_field Photos /a/Photos scans) == 3 ]] ||
      fail "keep last: Return left $(folder_field Photos /a/Photos scans) scans"
    row_menu "${row_y[2]}" 7 Right
    confirm_destructive "$question"
    wait_folder Photos /a/Photos scans 2 ||
      fail "keep last: $(folder_field Photos /a/Photos scans) scans after the confirmation"
    [[ $(folder_field Photos /a/Photos retention) == 2 ]] ||
      fail "keep last: retention $(folder_field Photos /a/Photos retention)"
  fi

  # Rename… stores the name as typed but trimmed.
  row_menu "${row_y[2]}" 6
  wait_until 20 panel_focused || fail "rename: no sheet has the keyboard"
  wait_screen_settled 10
  shoot rename-sheet
  xdotool key ctrl+a
  xdotool type --delay 15 " Photos 2 "
  xdotool key Return
  wait_folder "Photos 2" /a/Photos scans 2 || fail "rename: no folder \"Photos 2\""
  wait_screen_settled 10
  shoot renamed

  # Remove Folder… of the other "Photos": its scan stays as a list.
  lists_before=$(list_field id | wc -l)
  row_menu "${row_y[1]}" 9
  alert=$(visible_window "Remove .*Photos.*")
  if [[ -z $alert ]]; then
    fail "remove: no alert"
  else
    shoot remove-folder
    press "$alert" Return
    wait_folder Photos /b/Photos id "" || fail "remove: the folder is still tracked"
    [[ $(list_field id | wc -l) == "$lists_before" ]] ||
      fail "remove: $(list_field id | wc -l) lists, not $lists_before"
  fi

  # Remove Folder… of "Photos 2" (now the second row), deleting its scans.
  row_menu "${row_y[1]}" 9
  alert=$(visible_window "Remove .*Photos 2.*")
  if [[ -z $alert ]]; then
    fail "remove and delete: no alert"
  else
    press "$alert" Tab
    xdotool key space
    wait_folder "Photos 2" /a/Photos id "" || fail "remove and delete: the folder is still tracked"
    wait_until 20 list_count_is $((lists_before - 2)) ||
      fail "remove and delete: $(list_field id | wc -l) lists, not $((lists_before - 2))"
  fi

  # Delete Scan… on the only scan of "Only" takes its folder away.
  before=$(screen_sum)
  click "$main" "$arrow_x" "${row_y[0]}"
  wait_screen_settled 10 "$before"
  row_menu "${row_y[1]}" 6
  [[ -n $(visible_window "Delete Scan") ]] && wait_screen_settled 10
  shoot delete-scan
  confirm_destructive "Delete Scan"
  wait_folder Only /c/Only id "" || fail "delete scan: the folder is still tracked"
  wait_screen_settled 10
  shoot folders-gone
fi
quit_app folders "$main"
((failures == 0)) && echo "folders e2e passed; screenshots in $out"
exit $((failures > 0))
