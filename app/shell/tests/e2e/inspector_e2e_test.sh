#!/usr/bin/env bash
# A file's preview, place and history in the inspector, as a user meets
# them under a virtual X display. One folder, "Trip", scanned three times by
# `kelvane scan`: report.txt added after the first scan and grown by 1,000
# bytes after the second; a photo whose EXIF holds 48.858370, 2.294481, a
# video, a PDF, a FIFO and a file deleted after the last scan. The window
# opens on the newest scan with the inspector shown:
# - report.txt: "History" shows its three rows; with the folder folded in
#   the sidebar, clicking the middle one unfolds it and opens the second
#   scan with the file selected (the saved session names that list after
#   quitting);
# - tower.jpg: "48.85837, 2.29448" under "Location"; "Open in
#   OpenStreetMap" hands a fake xdg-open a URL with
#   mlat=48.85837&mlon=2.294481;
# - "Preview" opens the preview window on the selected file and closes it;
#   Space in the table does the same;
# - the preview area of the text, the video, the PDF, the FIFO and the
#   deleted file (their icons at once).
# Screenshots in OUTPUT-DIR.
#
#   bash app/shell/tests/e2e/inspector_e2e_test.sh KELVANE-APP KELVANE OUTPUT-DIR BUILD-DIR
#
# (kelfixture, which makes the photo, the video and the PDF, is taken from
# BUILD-DIR.)
#
# Exits 77 (skipped) only when Xvfb, the X tools or python3 are missing.
set -uo pipefail
source "$(dirname "$0")/e2e_helpers.sh"
e2e_begin "app kelvane out build" "python3" "$@"
fixture=$(build_tool kelfixture) || exit 1

# Points in the window's first size (1240 × 780, the menu bar on top): the
# table's row N (0 = first, sorted by name, no folder rows) lies at
# row_y + N * row_h; the inspector's "Preview" button, its "Open in
# OpenStreetMap" button for the photo, the middle history row of a file
# without a location, and the arrow of the folder's row in the sidebar.
table_x=400
row_y=125
row_h=22
preview_button=(1169 344)
map_button=(1010 540)
middle_history_row=(1010 432)
folder_arrow=(7 102)

# Selects the table's row N (0 = first) with a click, and waits until the
# inspector has painted it (its preview and values read in the background).
select_row() {
  local before
  before=$(screen_sum)
  click "$main" "$table_x" $((row_y + $1 * row_h))
  wait_screen_settled 20 "$before"
}

fresh_home inspector
launch_extras_seen
trip=$work/Trip
mkdir -p "$trip"
printf 'Day one: the tower, then the river.\n' >"$trip/notes.txt"
"$fixture" photo "$trip/tower.jpg" 48.858370 2.294481 || fail "no photo"
"$kelvane" scan "$trip" >/dev/null 2>&1 || fail "kelvane scan failed"
head -c 2000 /dev/zero | tr '\0' 'a' >"$trip/report.txt"
"$kelvane" scan "$trip" >/dev/null 2>&1 || fail "kelvane scan failed"
head -c 1000 /dev/zero | tr '\0' 'b' >>"$trip/report.txt"
"$fixture" video "$trip/clip.mp4" || fail "no video"
"$fixture" pdf "$trip/page.pdf" 2 || fail "no PDF"
mkfifo "$trip/pipe"
printf 'soon gone\n' >"$trip/gone.txt"
"$kelvane" scan "$trip" >/dev/null 2>&1 || fail "kelvane scan failed"
rm "$trip/gone.txt"
newest=$(list_field id | head -1)
second=$(list_field id | sed -n 2p)
[[ $(list_field id | wc -l) == 3 ]] || fail "three scans expected, got $(list_field id | wc -l)"

start_on_list "$newest"
set_json_preference ShowInspector true
fake_xdg_open
start_app
main=$(visible_window Trip)
if [[ -z $main ]]; then
  fail "inspector: no window"
  cat "$home/app.log" >&2
  exit 1
fi
wait_screen_settled 30
shoot inspector-start

# Rows by name: clip.mp4, gone.txt, notes.txt, page.pdf, pipe, report.txt,
# tower.jpg.
select_row 6
shoot inspector-photo
click "$main" "${map_button[@]}"
wait_until 30 test -s "$opened"
echo "xdg-open was given: $(cat "$opened" 2>/dev/null)"
grep -q 'mlat=48.85837&mlon=2.294481' "$opened" 2>/dev/null ||
  fail "the map button opened \"$(cat "$opened" 2>/dev/null)\""

# "Preview" opens the preview window on the photo and closes it again;
# Space in the table does the same.
click "$main" "${preview_button[@]}"
if [[ -z $(visible_window tower.jpg) ]]; then
  fail "Preview showed no window"
else
  wait_screen_settled 20
  shoot inspector-preview-window
  click "$main" "${preview_button[@]}"
  wait_hidden tower.jpg || fail "Preview left the preview open"
fi
select_row 6
press "$main" space
if [[ -z $(visible_window tower.jpg) ]]; then
  fail "Space showed no preview"
else
  press "$(visible_window tower.jpg)" space
  wait_hidden tower.jpg || fail "Space left the preview open"
fi

for shot in "0 video" "1 gone" "2 text" "3 pdf" "4 fifo"; do
  read -r row name <<<"$shot"
  select_row "$row"
  shoot "inspector-$name"
done

# report.txt: three rows of history; the middle one opens the second scan
# with the file selected.
select_row 5
shoot inspector-history
# Folded first: the row unfolds the folder again.
before=$(screen_sum)
click "$main" "${folder_arrow[@]}"
wait_screen_settled 10 "$before"
shoot inspector-history-folded
click "$main" "${middle_history_row[@]}"
# The second scan opens: the session names it.
wait_pref LastSession "value and value.get(\"listID\") == $second" ||
  fail "the history row didn't open the second scan: $(pref LastSession)"
wait_screen_settled 20
shoot inspector-history-second-scan
quit_app inspector "$(visible_window Trip)"
session=$(pref LastSession)
python3 -c 'import json, sys; sys.exit(0 if json.loads(sys.argv[1])["listID"] == int(sys.argv[2]) else 1)' \
  "$session" "$second" || fail "the saved session names $session, not list $second"
echo "failures: $failures"
((failures == 0))
