#!/usr/bin/env bash
# The sidebar's Smart Filters section as a user meets it, under a virtual X
# display: a click on a built-in applies it and a second takes it off, a
# typed search saved with the plus button under its default name, and a
# built-in removed and brought back through the row menu; effects checked
# in the preferences file, screenshots in OUTPUT-DIR (the clicks hit the
# sidebar at fixed places of the first window size):
#
#   bash app/shell/tests/e2e/smart_filters_e2e_test.sh KELVANE-APP KELVANE OUTPUT-DIR
#
# Exits 77 (skipped) when Xvfb, the X tools or python3 are missing.
set -uo pipefail
source "$(dirname "$0")/e2e_helpers.sh"
e2e_begin "app kelvane out" "python3" "$@"

# In the window's own coordinates at 1240 × 780 with one tracked folder
# open: the Scan button, the search field, the Smart Filters header's plus
# button and the rows of the five built-ins, 26 px apart.
scan_face=(40 36)
search=(-160 36)
plus=(206 137)
filter_x=100
first_filter_y=159
row_height=26
filter_row() { echo "$filter_x" $((first_filter_y + $1 * row_height)); }

panel_title="Choose folders or files to list\\."
prefs() { cat "$XDG_CONFIG_HOME/Kelvane/preferences.json" 2>/dev/null; }

fresh_home smart
launch_extras_seen
beach=$work/beach
mkdir -p "$beach"
printf 'sand\n' >"$beach/beach.txt"
printf 'notes\n' >"$beach/notes.txt"
start_app
main=$(visible_window Kelvane)
if [[ -z $main ]]; then
  fail "smart filters: no window"; cat "$home/app.log" >&2
else
  click "$main" "${scan_face[@]}"
  choose_in_panel "$panel_title" "$beach"
  wait_scans_end 60 || fail "smart filters: the scan didn't end"
  main=$(visible_window "beach")
  wait_screen_settled 20

  # A built-in applied, then taken off again.
  read -r x y < <(filter_row 0)
  before=$(screen_sum)
  click "$main" "$x" "$y"
  wait_screen_settled 10 "$before"
  shoot smart-applied
  click "$main" "$x" "$y"

  # A search saved under its default name, then applied.
  click "$main" "${search[@]}"
  type_text "$main" "beach"
  # The search applies a moment after the last key: the session keeps it.
  wait_pref LastSession 'value and value.get("search") == "beach"' ||
    fail "smart filters: the search didn't apply: $(pref LastSession)"
  click "$main" "${plus[@]}"
  sheet=$(visible_window "Save Smart Filter")
  if [[ -z $sheet ]]; then
    fail "smart filters: the plus button showed no sheet"
  else
    wait_screen_settled 10
    shoot smart-save-sheet
    press "$sheet" Return
    wait_pref SmartFilters 'value and value[0]["name"] == "Names matching beach"' ||
      fail "smart filters: \"SmartFilters\" doesn't hold the saved filter: $(pref SmartFilters)"
    wait_screen_settled 10
    shoot smart-saved
  fi

  # "Remove" on "Duplicates only", then "Restore Built-in Smart Filters".
  read -r x y < <(filter_row 3)
  open_popup right_click "$main" "$x" "$y" || fail "smart filters: no row menu"
  wait_screen_settled 10
  shoot smart-menu
  xdotool key Down Down Down Return
  wait_pref SmartFilterBuiltInsRemoved \
    'value == ["A7B00000-0000-4000-9000-000000000004"]' ||
    fail "smart filters: the built-in wasn't removed: $(prefs)"
  wait_screen_settled 10
  shoot smart-removed
  open_popup right_click "$main" "$x" "$y" || fail "smart filters: no row menu"
  xdotool key Down Down Down Down Return
  wait_pref SmartFilterBuiltInsRemoved 'value is None' ||
    fail "smart filters: the built-ins weren't restored: $(prefs)"
  wait_screen_settled 10
  shoot smart-restored

  quit_app smart "$main"
  # The saved filter is the one the list had applied when it closed.
  saved_id=$(pref SmartFilters | python3 -c 'import json, sys; print(json.load(sys.stdin)[0]["id"])')
  wait_pref LastSession "value.get(\"smartFilterID\") == \"$saved_id\"" ||
    fail "smart filters: the session doesn't name the applied filter: $(pref LastSession)"
fi

((failures == 0)) && echo "smart filters e2e: passed" || echo "smart filters e2e: $failures failed"
exit $((failures > 0))
