#!/usr/bin/env bash
# The filter bar and the rule builder as a user meets them, under a virtual
# X display, on a scanned folder of pictures and documents:
#
# - the bar: Tab to the Kind menu and choose "Images" by keyboard; "New List
#   from Current View…" makes a list with the rows `kelvane export
#   --filter '<the quick filter>' --files-only` gives; "Custom Size…" with
#   1.5GB and Return; after a restart the tokens are back; "Clear All"
#   empties them;
# - the rule builder: Ctrl+Shift+F, a file-name rule typed in, the list
#   narrowing 0.35 s after the last key; Apply with an emptied rule refused;
#   Escape puts the filters back; a rule saved as a smart filter under a
#   typed name, its token back after a restart, then chosen again in the
#   sidebar and made a list of, counted against `kelvane export --filter
#   '<its stored JSON>'`.
#
# Effects are checked in preferences.json and through `kelvane`; a
# screenshot of the screen after each step goes to OUTPUT-DIR:
#
#   bash app/filters/tests/e2e/filters_e2e_test.sh KELVANE-APP KELVANE OUTPUT-DIR
#
# Exits 77 (skipped) only when Xvfb, the X tools, python3 or ImageMagick
# are missing.
set -uo pipefail
source "$(dirname "$0")/../../../shell/tests/e2e/e2e_helpers.sh"
e2e_begin "app kelvane out" "python3 convert" "$@"

# Where the controls are, in the window's own coordinates at its first size
# (1240 × 780) with the list open: the search field, the filter bar's Size
# menu and "Clear All" (right of the tokens, so it moves with them), the
# rule builder's "Save as Smart Filter…", and the sidebar's row of the
# first user smart filter (below the five built-ins, with the "Saved Lists"
# section the new list adds above them).
search=(-160 36)
size_button=(340 77)
clear_all_after_two=(936 77)
clear_all_after_one=(786 77)
# In the rule builder, from its bottom-right corner.
save_button=(-267 -32)
value_field=(443 105)
user_filter_row=(100 388)
# How many Tabs lead from the search field to the Kind menu.
tabs_to_kind=3

# The filters of the saved session, as JSON.
session_filters() {
  pref LastSession | python3 -c '
import json, sys
session = json.load(sys.stdin) or {}
print(json.dumps({k: v for k, v in session.items()
                  if k in ("kind", "largerThan", "modifiedBeforeAmount", "modifiedBeforeDate",
                           "extraFilter", "smartFilterID", "smartFilterName", "search")}))'
}

# The program's one visible window, waiting up to 60 s.
app_window() {
  wait_until 60 app_window_shown
  xdotool search --onlyvisible --pid "$app_pid" 2>/dev/null | head -1
}
app_window_shown() { xdotool search --onlyvisible --pid "$app_pid" >/dev/null 2>&1; }

# Rows of the newest list, by `kelvane lists`.
rows_of_newest() { list_field rows | head -1; }

# Lines of `kelvane export LIST --output - --format csv` with FILTER, header
# left out. rows_by_export LIST FILTER [--files-only]
rows_by_export() {
  "$kelvane" export "$1" --output - --format csv ${3:+"$3"} --filter "$2" 2>/dev/null | tail -n +2 | wc -l
}

# Chooses "New List from Current View…" (the File menu's sixth item, after
# Choose Folder…, Scan Again, Scan Again With, Verify Files… and Compare; the
# menu opens on its first) and confirms the name sheet; waits for the new
# list.
new_list_from_view() {
  local before
  before=$(list_field id | wc -l)
  open_popup press "$main" alt+f || { fail "$1: no File menu"; return 1; }
  xdotool key Down Down Down Down Down
  wait_screen_settled 10
  shoot "$1-menu"
  xdotool key Return
  wait_until 20 panel_focused || fail "$1: no name sheet has the keyboard"
  wait_screen_settled 10
  shoot "$1-sheet"
  xdotool key Return
  wait_until 30 list_count_is $((before + 1)) || { fail "$1: no new list"; return 1; }
  wait_scans_end 30
}

fresh_home filters
fixture=$work/fixture
mkdir -p "$fixture/sub"
for i in 1 2 3; do
  convert -size 320x240 "gradient:hsb($((i * 60)),80%,90%)-hsb($((i * 60 + 120)),90%,40%)" \
    "$fixture/photo $i.jpg"
done
convert -size 64x64 xc:orange "$fixture/sub/icon.png"
printf 'beach notes\n' >"$fixture/beach notes.txt"
printf 'sand\n' >"$fixture/sub/beach.txt"
printf '%%PDF-1.4\n' >"$fixture/report.pdf"
"$kelvane" scan "$fixture" >/dev/null 2>&1 || fail "filters: kelvane scan"
list_id=$(list_field id | head -1)
start_on_list "$list_id"

# --- The filter bar ----------------------------------------------------------
start_app
main=$(visible_window fixture)
if [[ -z $main ]]; then
  fail "filters: the list's window didn't show"; cat "$home/app.log" >&2
  exit 1
fi
wait_screen_settled 30
shoot bar-open

# Tab from the search field to the Kind menu (past the inspector's
# button); Space opens it, Down twice reaches "Images" below "Any".
click "$main" "${search[@]}"
for _ in $(seq "$tabs_to_kind"); do xdotool key Tab; done
open_popup xdotool key space || fail "bar: Space opened no Kind menu"
xdotool key Down Down
wait_screen_settled 10
shoot bar-kind-menu
xdotool key Return
wait_pref LastSession 'value and value.get("kind") is not None' ||
  fail "bar: Images wasn't chosen: $(session_filters)"
wait_screen_settled 20
shoot bar-kind-images

# The current view as a list of its own, counted against the command line.
quick=$(session_filters)
images=$(rows_by_export "$list_id" '{"kind": ["image"]}' --files-only)
if new_list_from_view bar-new-list; then
  made=$(rows_of_newest)
  [[ $made == "$images" && $made -gt 0 ]] ||
    fail "bar: the new list holds $made rows, the export of kind image $images"
  echo "bar: the quick filter $quick listed $made rows as a new list"
fi
shoot bar-after-new-list

# "Custom Size…" (the Size menu's last item while no size is set), 1.5GB,
# Return.
open_popup click "$main" "${size_button[@]}" || fail "bar: no Size menu"
xdotool key Up
wait_screen_settled 10
shoot bar-size-menu
before=$(screen_sum)
xdotool key Return
# The menu goes and the size form shows, with the keyboard.
wait_screen_settled 20 "$before"
xdotool type --delay 30 "1.5GB"
wait_screen_settled 10
shoot bar-custom-size
xdotool key Return
wait_pref LastSession 'value and value.get("largerThan") == 1500000000' ||
  fail "bar: the custom size wasn't applied: $(session_filters)"
wait_screen_settled 20
shoot bar-larger-than
before_quit=$(session_filters)
quit_app bar "$main"

# After a restart the tokens are back ("KeepFilters" is on by default).
start_app
main=$(app_window)
wait_screen_settled 30
shoot bar-restarted
[[ $(session_filters) == "$before_quit" ]] ||
  fail "bar: the session after the restart is $(session_filters), before $before_quit"
click "$main" "${clear_all_after_two[@]}"
wait_pref LastSession 'value and "kind" not in value and "largerThan" not in value' ||
  fail "bar: Clear All left $(session_filters)"
wait_screen_settled 20
shoot bar-cleared

# --- The rule builder ---------------------------------------------------------
press "$main" ctrl+shift+f
builder=$(visible_window "Filter Rules")
if [[ -z $builder ]]; then
  fail "rules: Ctrl+Shift+F showed no rule builder"
else
  wait_screen_settled 10
  click "$builder" "${value_field[@]}"
  type_text "$builder" "beach"
  # At once, before the list narrows (a look, not a check).
  shoot rules-typed-at-once
  wait_pref LastSession 'value and "beach" in json.dumps(value.get("extraFilter"))' ||
    fail "rules: the typed rule didn't filter the list: $(session_filters)"
  wait_screen_settled 20
  shoot rules-narrowed

  # An emptied rule: Apply (Return) beeps, shows "Enter a value." and stays.
  press "$builder" ctrl+a
  press "$builder" BackSpace
  wait_screen_settled 10
  before=$(screen_sum)
  press "$builder" Return
  wait_screen_settled 20 "$before" || fail "rules: Apply with an empty rule showed nothing"
  shoot rules-problem
  [[ $(visible_now "Filter Rules") == 1 ]] || fail "rules: Apply with an empty rule closed the dialog"
  # Escape puts the filters back as they were: none.
  press "$builder" Escape
  wait_hidden "Filter Rules" || fail "rules: Escape didn't close the dialog"
  wait_pref LastSession 'value and "extraFilter" not in value' ||
    fail "rules: Escape left $(session_filters)"
  shoot rules-cancelled

  # Again, saved as a smart filter under a typed name.
  press "$main" ctrl+shift+f
  builder=$(visible_window "Filter Rules")
  wait_screen_settled 10
  click "$builder" "${value_field[@]}"
  type_text "$builder" "beach"
  wait_pref LastSession 'value and "beach" in json.dumps(value.get("extraFilter"))' ||
    fail "rules: the typed rule didn't filter the list again: $(session_filters)"
  # "Save as Smart Filter…" is the third button from the right of the
  # bottom row.
  click "$builder" "${save_button[@]}"
  sheet=$(visible_window "Save Smart Filter")
  if [[ -z $sheet ]]; then
    fail "rules: no name sheet"
  else
    press "$sheet" ctrl+a
    type_text "$sheet" "Beach things"
    shoot rules-name-sheet
    press "$sheet" Return
    wait_pref SmartFilters 'value and value[-1]["name"] == "Beach things"' ||
      fail "rules: \"SmartFilters\" doesn't hold the filter: $(pref SmartFilters)"
    wait_hidden "Filter Rules" || fail "rules: the rule builder stayed open after saving"
    # The token reads "Beach things" (the session keeps it at the quit).
    wait_screen_settled 20
    shoot rules-saved
  fi
  echo "rules: SmartFilters holds $(pref SmartFilters)"
fi
quit_app rules "$main"

# After a restart the token is back; removed, then the smart filter chosen
# again in the sidebar, and its rows made a list.
start_app
main=$(app_window)
wait_screen_settled 30
shoot rules-restarted
wait_pref LastSession 'value and value.get("smartFilterName") == "Beach things"' ||
  fail "rules: after the restart the session is $(session_filters)"
click "$main" "${clear_all_after_one[@]}"
wait_pref LastSession 'value and "smartFilterID" not in value' ||
  fail "rules: Clear All left $(session_filters)"
wait_screen_settled 20
shoot rules-token-removed
click "$main" "${user_filter_row[@]}"
wait_pref LastSession 'value and value.get("smartFilterName") == "Beach things"' ||
  fail "rules: the sidebar row didn't apply the filter: $(session_filters)"
wait_screen_settled 20
shoot rules-from-sidebar
stored=$(pref SmartFilters | python3 -c 'import json, sys; print(json.dumps(json.load(sys.stdin)[-1]["filter"]))')
expected=$(rows_by_export "$list_id" "$stored")
if new_list_from_view rules-new-list; then
  made=$(rows_of_newest)
  [[ $made == "$expected" && $made -gt 0 ]] ||
    fail "rules: the new list holds $made rows, the export with $stored $expected"
  echo "rules: the stored filter $stored listed $made rows as a new list"
fi
quit_app rules-end "$main"

((failures == 0)) && echo "filters e2e: passed" || echo "filters e2e: $failures failed"
exit $((failures > 0))
