#!/usr/bin/env bash
# A tracked folder's history in the Insights layout, as a user meets it
# under a virtual X display. "Photos" scanned three times by `kelvane scan`
# (files added, one grown, one removed between the scans); the window
# starts on the newest scan in the Insights layout, its history section
# alone:
# - the panel reads "Since last scan"; its items and size match
#   `kelvane history FOLDER --json` and, once compared, its Added,
#   Removed, Changed and Moved counts match `kelvane compare LIST --json`
#   (the panel logs what it shows: "kelvane[history] Since last scan of
#   …");
# - "Show" on Added opens "Changes in Photos" on the added files alone:
#   Export ▸ CSV… writes what `kelvane compare LIST --type added --export`
#   writes, and the panel's own comparison was handed on;
# - a click on the chart's first point opens the comparison of the oldest
#   and the newest scan;
# - Ctrl+R scans the folder again (a file added); the bar's "View
#   Changes" opens the new scan's changes; back on the panel, "Show
#   Changes" hands on the comparison it holds (the change notice's, or its
#   own when it asked before the notice was made), nothing compared again;
# - started on the oldest scan, the panel reads "Folder history" with
#   "Scan Again" disabled.
# Screenshots in OUTPUT-DIR.
#
#   bash app/history/tests/e2e/history_panel_e2e_test.sh KELVANE-APP KELVANE OUTPUT-DIR
#
# Exits 77 (skipped) only when Xvfb, the X tools or python3 are missing.
set -uo pipefail
source "$(dirname "$0")/../../../shell/tests/e2e/e2e_helpers.sh"
e2e_begin "app kelvane out" "python3" "$@"

# Points in the window's first size (1240 × 780) with the history section
# alone on the Insights screen: "Show Changes" at the panel's top right
# (below the change bar, which shows once the folder was scanned again in
# the program), "Show" on the Added tile (the third), the chart's first
# point, the change bar's "View Changes", and the Export button the
# toolbar shows with the changes screen (from the right edge).
read -ra show_changes <<<"${KEL_SHOW_CHANGES_AT:--93 216}"
read -ra show_added <<<"${KEL_SHOW_ADDED_AT:-786 285}"
read -ra first_point <<<"${KEL_FIRST_POINT_AT:-407 604}"
view_changes=(-88 82)
export_button=(-385 37)

# The log's lines of the panel and its model.
history_lines() { grep -F "kelvane[history] $1" "$home/app.log"; }
logged() { grep -qF "kelvane[history] $1" "$home/app.log"; }
wait_logged() { wait_until "${2:-60}" logged "$1"; }

# Writes the preferences: the window starts on list $1 in the Insights
# layout, whose only section is the folder's history.
start_on_insights() {
  mkdir -p "$XDG_CONFIG_HOME/Kelvane"
  python3 - "$1" >"$XDG_CONFIG_HOME/Kelvane/preferences.json" <<'PY'
import base64, json, sys
def data(value):
    return {"$data": base64.b64encode(json.dumps(value).encode()).decode()}
session = {"listID": int(sys.argv[1]), "layout": "insights", "sort": [], "foldersFirst": False,
           "search": ""}
kinds = ["tiles", "history", "treemap", "suggestions", "kinds", "years", "extensions", "folders",
         "lastUsed", "cameras", "lenses", "codecs"]
sections = [{"kind": {kind: {}}, "shown": kind == "history"} for kind in kinds]
print(json.dumps({"IntroShownVersion": "4", "KelWhatsNewShownVersion": "4.0",
                  "LastLayout": "insights", "LastSession": data(session),
                  "InsightsSections": data(sections)}))
PY
}

# The panel's line for the newest scan against the one before, from the
# command line: items and bytes of both scans from `kelvane history`, the
# counts of each kind of change from `kelvane compare`.
expected_line() {
  local newest=$1 previous=$2
  "$kelvane" history "$photos" --json 2>/dev/null >"$work/history.json"
  "$kelvane" compare "$previous" "$newest" --json 2>/dev/null >"$work/compare.json"
  python3 - "$newest" "$previous" "$work/history.json" "$work/compare.json" <<'PY'
import json, sys
newest, previous = int(sys.argv[1]), int(sys.argv[2])
scans = {s["id"]: s for s in json.load(open(sys.argv[3]))["scans"]}
totals = json.load(open(sys.argv[4]))["summary"]["totals"]
count = lambda kind: totals.get(kind, {}).get("count", 0)
n, p = scans[newest], scans[previous]
print(f"Since last scan of {newest} against {previous}: items {p['rowCount']} to {n['rowCount']}, "
      f"bytes {p['totalBytes']} to {n['totalBytes']}; Added {count('added')}, "
      f"Removed {count('removed')}, Changed {count('modified')}, Moved {count('moved')}")
PY
}

# Clicks at a point of the main window and waits for the screen to settle.
click_settled() {
  local before
  before=$(screen_sum)
  click "$main" "$1" "$2"
  wait_screen_settled 10 "$before" || true
}

# Leaves the changes screen with Esc: the window is titled Photos again.
leave_changes() {
  press "$main" Escape
  [[ -n $(visible_window Photos 30) ]] || fail "Esc didn't leave the changes screen"
  wait_screen_settled 10 || true
}

fresh_home history-panel
launch_extras_seen
photos=$work/Photos
mkdir -p "$photos/docs"
printf 'keep\n' >"$photos/keep.txt"
printf 'grow\n' >"$photos/docs/grow.txt"
printf 'gone\n' >"$photos/gone.txt"
"$kelvane" scan "$photos" >/dev/null 2>&1 || fail "the first scan failed"
printf 'first new file\n' >"$photos/new1.txt"
printf 'grow grow grow grow\n' >"$photos/docs/grow.txt"
"$kelvane" scan "$photos" >/dev/null 2>&1 || fail "the second scan failed"
printf 'second new file\n' >"$photos/new2.txt"
printf 'third new file, a longer one\n' >"$photos/docs/new3.txt"
printf 'grown again and again and again\n' >>"$photos/docs/grow.txt"
rm "$photos/gone.txt"
"$kelvane" scan "$photos" >/dev/null 2>&1 || fail "the third scan failed"
mapfile -t scans < <(list_field id)
((${#scans[@]} == 3)) || fail "three scans expected, got ${#scans[@]}"
newest=${scans[0]} middle=${scans[1]} oldest=${scans[2]}

# --- Since last scan --------------------------------------------------------------
start_on_insights "$newest"
start_app
main=$(visible_window Photos)
if [[ -z $main ]]; then
  fail "history panel: no window titled Photos"
  cat "$home/app.log" >&2
  exit 1
fi
want=$(expected_line "$newest" "$middle")
wait_logged "Since last scan of $newest against $middle:" || fail "the panel never showed"
wait_logged "Compared $middle-$newest:" || fail "the panel's comparison never ended"
wait_logged "$want" 30 || fail "the panel shows $(history_lines "Since last scan" | tail -1), not: $want"
wait_screen_settled 20 || true
shoot history-panel

# --- Show on Added -----------------------------------------------------------------
click "$main" "${show_added[@]}"
wait_logged "Opening the changes of $middle-$newest (added) with the panel's comparison" 30 ||
  fail "Show on Added didn't open the added changes with the panel's comparison"
[[ -n $(visible_window "Changes in Photos" 30) ]] || fail "the window isn't titled Changes in Photos"
wait_screen_settled 20 || true
shoot history-panel-added
"$kelvane" compare "$middle" "$newest" --type added --export "$work/expected.csv" >/dev/null 2>&1 ||
  fail "kelvane compare --export failed"
open_popup click "$main" "${export_button[@]}" || fail "the Export menu didn't open"
# Excel Workbook…, CSV…
xdotool key Down Down Return
choose_in_panel "Export Changes as CSV" "$work/added.csv" || true
wait_job "Exporting changes…" finished || fail "the export didn't finish"
if [[ -f $work/added.csv ]]; then
  cmp -s "$work/added.csv" "$work/expected.csv" ||
    fail "the added changes differ from kelvane's: $(wc -l <"$work/added.csv") / $(wc -l <"$work/expected.csv") lines"
else
  fail "no CSV was written"
fi
leave_changes

# --- The chart's first point ---------------------------------------------------------
pointer_to "$main" "${first_point[@]}"
wait_screen_settled 10 || true
shoot history-panel-chart-hover
click "$main" "${first_point[@]}"
wait_logged "Opening the changes of $oldest-$newest" 30 ||
  fail "the chart's first point didn't open the oldest scan against the newest"
[[ -n $(visible_window "Changes in Photos" 30) ]] || fail "the chart's click opened no changes screen"
wait_screen_settled 20 || true
shoot history-panel-oldest-newest
leave_changes

# --- Scan again, View Changes, Show Changes ----------------------------------------------
printf 'fourth new file\n' >"$photos/new4.txt"
press "$main" ctrl+r
# The folder was scanned by the tool: the program asks for access first.
choose_in_focused_panel "$photos"
wait_until 60 bash -c "[[ \$(\"$kelvane\" history \"$photos\" --json 2>/dev/null | python3 -c 'import json,sys; print(len(json.load(sys.stdin)[\"scans\"]))') == 4 ]]" ||
  fail "no fourth scan after Ctrl+R"
wait_scans_end 30 || fail "the fourth scan didn't end"
fourth=$(list_field id | head -1)
# The panel takes the change notice, or compares the pair itself when it
# asks before the notice is made.
pair_ready() { logged "Took the change notice for $newest-$fourth" || logged "Compared $newest-$fourth:"; }
wait_until 60 pair_ready || fail "the panel never had the new scan's changes"
comparisons() { grep -cF "kelvane[history] Comparing $newest-$fourth" "$home/app.log"; }
compared=$(comparisons)
wait_screen_settled 20 || true
shoot history-panel-rescanned
click_settled "${view_changes[@]}"
[[ -n $(visible_window "Changes in Photos" 30) ]] || fail "View Changes opened no changes screen"
shoot history-panel-view-changes
leave_changes
click "$main" "${show_changes[@]}"
wait_logged "Opening the changes of $newest-$fourth with the panel's comparison" 30 ||
  fail "Show Changes didn't hand on the comparison of the new scan"
[[ -n $(visible_window "Changes in Photos" 30) ]] || fail "Show Changes opened no changes screen"
[[ $(comparisons) == "$compared" ]] || fail "the new scan was compared again"
wait_screen_settled 20 || true
shoot history-panel-show-changes
leave_changes
quit_app history-panel "$main"

# --- The oldest scan -----------------------------------------------------------------
start_on_insights "$oldest"
start_app
main=$(visible_window Photos)
if [[ -n $main ]]; then
  wait_logged "Folder history of $oldest: Scan Again disabled" ||
    fail "the oldest scan shows $(history_lines "" | tail -1)"
  wait_screen_settled 20 || true
  shoot history-panel-oldest
  quit_app history-panel-oldest "$main"
else
  fail "history panel: no window for the oldest scan"
fi

if ((failures > 0)); then
  echo "$failures failure(s); screenshots in $out"
  exit 1
fi
echo "history panel e2e: ok"
