#!/usr/bin/env bash
# The changes screen as a user meets it under a virtual X display. "Photos"
# scanned twice by `kelvane scan --checksums`, with a file added, one
# removed, one edited, one only touched, one moved to another folder, one
# renamed and one with a Latin-1 name added:
# - File ▸ Compare ▸ With Previous Scan titles the window "Changes in
#   Photos" and shows the cards and the table;
# - the layout picker's "Tree" shows the changes in their folders;
# - the "Added" card and the search "new" narrow the changes to one;
# - Export ▸ CSV… writes the changes shown, as `kelvane compare --export`
#   writes them with that filter; an export whose folder goes away while it
#   runs ends in one alert "The changes couldn't be exported." and leaves
#   no "Export-" folder;
# - Esc clears the search, a second Esc leaves the screen: the window is
#   titled "Photos" again;
# - compared again, a double click on the removed file opens the older
#   scan.
# Screenshots in OUTPUT-DIR.
#
#   bash app/history/tests/e2e/changes_e2e_test.sh KELVANE-APP KELVANE OUTPUT-DIR
#
# Exits 77 (skipped) only when Xvfb, the X tools or python3 are missing.
set -uo pipefail
source "$(dirname "$0")/../../../shell/tests/e2e/e2e_helpers.sh"
e2e_begin "app kelvane out" "python3" "$@"

# Points in the window's first size (1240 × 780): in the toolbar the
# layout picker's "Tree" segment (in the middle), the Export button and the
# search field (from the right edge); the "Added" card.
tree_segment=(550 37)
added_card=(357 122)
search_field=(-160 37)
export_button=(-385 37)
# The removed file's row in the table (the third change).
removed_row=(281 236)

two_popups() { (($(popups_now) >= 2)); }

# The open list's id in the saved session.
session_list() {
  python3 - "$XDG_CONFIG_HOME/Kelvane/preferences.json" <<'PY'
import base64, json, sys
value = json.load(open(sys.argv[1])).get("LastSession")
if isinstance(value, dict) and "$data" in value:
    value = json.loads(base64.b64decode(value["$data"]))
print((value or {}).get("listID"))
PY
}
session_is() { [[ $(session_list) == "$1" ]]; }

fresh_home changes
launch_extras_seen
photos=$work/Photos
mkdir -p "$photos/old" "$photos/sub"
printf 'keep\n' >"$photos/keep.txt"
printf 'gone\n' >"$photos/gone.txt"
printf 'edit 1\n' >"$photos/edit.txt"
printf 'touch\n' >"$photos/touch.txt"
printf 'move\n' >"$photos/old/move.txt"
printf 'name\n' >"$photos/name.txt"
"$kelvane" scan --checksums "$photos" >/dev/null 2>&1 || fail "the first scan failed"
printf 'new\n' >"$photos/new.txt"
printf 'latin\n' >"$photos/caf$(printf '\351').txt"
rm "$photos/gone.txt"
printf 'edit 22\n' >"$photos/edit.txt"
touch -d '2021-02-03 04:05:06' "$photos/touch.txt"
mv "$photos/old/move.txt" "$photos/sub/move.txt"
mv "$photos/name.txt" "$photos/renamed.txt"
"$kelvane" scan --checksums "$photos" >/dev/null 2>&1 || fail "the second scan failed"
mapfile -t scans < <(list_field id)
((${#scans[@]} == 2)) || fail "two scans expected, got ${#scans[@]}"
newest=${scans[0]}
"$kelvane" compare "$newest" --changes >"$work/expected-changes.txt" 2>/dev/null ||
  fail "kelvane compare --changes failed"
grep -q . "$work/expected-changes.txt" || fail "kelvane compare lists no changes"

# --- File ▸ Compare ▸ With Previous Scan ---------------------------------------
start_on_list "$newest"
gate=$(gate_folder export)
KEL_TEST_GATE_EXPORT=$gate start_app
main=$(visible_window Photos)
if [[ -z $main ]]; then
  fail "changes: no window titled Photos"
  cat "$home/app.log" >&2
  exit 1
fi
wait_screen_settled 20 || true
open_popup press "$main" alt+f || fail "the File menu didn't open"
# Choose Folder…, Scan Again, Scan Again With, Verify Files…, Compare.
for _ in 1 2 3 4; do xdotool key Down; done
xdotool key Right
wait_until 20 two_popups || fail "File ▸ Compare didn't open"
shoot changes-compare-menu
xdotool key Return
[[ -n $(visible_window "Changes in Photos" 30) ]] || fail "the window isn't titled Changes in Photos"
wait_screen_settled 20 || true
shoot changes-table

# --- Tree ----------------------------------------------------------------------
before=$(screen_sum)
click "$main" "${tree_segment[@]}"
wait_screen_settled 10 "$before" || fail "Tree changed nothing on screen"
shoot changes-tree

# --- Added, then the search "new" -----------------------------------------------
before=$(screen_sum)
click "$main" "${added_card[@]}"
wait_screen_settled 10 "$before" || fail "the Added card changed nothing on screen"
shoot changes-added
click "$main" "${search_field[@]}"
type_text "$main" new
wait_screen_settled 10 || true
shoot changes-added-new

# --- Export ▸ CSV… -------------------------------------------------------------
"$kelvane" compare "$newest" --type added --search new --export "$work/expected.csv" \
  >/dev/null 2>&1 || fail "kelvane compare --export failed"
[[ $(wc -l <"$work/expected.csv") == 2 ]] || fail "kelvane exported $(wc -l <"$work/expected.csv") lines"
open_popup click "$main" "${export_button[@]}" || fail "the Export menu didn't open"
shoot changes-export-menu
# Excel Workbook…, CSV…
xdotool key Down Down Return
choose_in_panel "Export Changes as CSV" "$work/changes.csv" || true
gate_reached "$gate" 1 || fail "the export never reached its gate"
gate_open "$gate" 1
wait_job "Exporting changes…" finished || fail "the export didn't finish"
if [[ -f $work/changes.csv ]]; then
  head -1 "$work/changes.csv" >"$work/app-header.txt"
  head -1 "$work/expected.csv" >"$work/cli-header.txt"
  cmp -s "$work/app-header.txt" "$work/cli-header.txt" ||
    fail "the CSV's columns differ: $(cat "$work/app-header.txt") / $(cat "$work/cli-header.txt")"
  cmp -s "$work/changes.csv" "$work/expected.csv" ||
    fail "the CSV differs from kelvane's: $(tail -1 "$work/changes.csv") / $(tail -1 "$work/expected.csv")"
else
  fail "no CSV was written"
fi

# --- An export whose folder goes away ---------------------------------------------
gone=$work/gone
mkdir -p "$gone"
open_popup click "$main" "${export_button[@]}" || fail "the Export menu didn't open again"
xdotool key Down Down Return
choose_in_panel "Export Changes as CSV" "$gone/changes.csv" || true
gate_reached "$gate" 2 || fail "the second export never reached its gate"
rm -rf "$gone"
gate_open "$gate" 2
if wait_log 120 "The changes couldn't be exported."; then
  wait_job "Exporting changes…" failed
  wait_screen_settled 20 || true
  shoot changes-export-failed
  [[ $(grep -c "kelvane\[alert\]" "$home/app.log") == 1 ]] ||
    fail "not one alert: $(grep "kelvane\[alert\]" "$home/app.log")"
  find "$TMPDIR" -maxdepth 1 -name 'Export-*' | grep -q . && fail "the failed export left an Export-* folder"
  alert=$(xdotool getwindowfocus 2>/dev/null)
  xdotool key --clearmodifiers Return
  [[ -n $alert && $alert != "$main" ]] && wait_until 20 window_unmapped "$alert"
else
  fail "no alert after the folder went away"
fi

# --- Esc -----------------------------------------------------------------------
# The search field still holds "new": the first Esc clears it, the next
# one leaves.
click "$main" "${search_field[@]}"
press "$main" Escape
wait_screen_settled 10
(($(visible_now "Changes in Photos") == 1)) || fail "Esc in the search field left the screen"
press "$main" Escape
[[ -n $(visible_window Photos 20) ]] || fail "Esc didn't leave the changes screen"
shoot changes-left

# --- A removed file opens in the older scan --------------------------------------
open_popup press "$main" alt+f || fail "the File menu didn't open again"
for _ in 1 2 3 4; do xdotool key Down; done
xdotool key Right
wait_until 20 two_popups || fail "File ▸ Compare didn't open again"
xdotool key Return
[[ -n $(visible_window "Changes in Photos" 30) ]] || fail "the comparison didn't open again"
wait_screen_settled 20 || true
double_click "$main" "${removed_row[@]}"
[[ -n $(visible_window Photos 20) ]] || fail "the double click didn't leave the changes screen"
wait_until 30 session_is "${scans[1]}" || fail "the older scan didn't open (session: $(session_list))"
wait_screen_settled 20 || true
shoot changes-older-scan
quit_app changes "$main"

((failures == 0)) && echo "changes e2e passed; screenshots in $out"
exit $((failures > 0))
