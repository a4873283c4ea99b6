#!/usr/bin/env bash
# The welcome tour, under a virtual X display, for a brand-new user: it
# opens by itself over the main window; the arrows walk its eight pages and
# stop at both ends; Escape closes it without asking for a folder; "Welcome
# Tour" in the Help menu opens it again at its first page; Return on the
# last page closes it and opens the folder panel once, and the folder typed
# there is scanned into a list. A second start opens no tour. Each page
# change is logged ("kelvane[intro] Page N of 8"), which is what the path
# waits on. Screenshots in OUTPUT-DIR.
#
#   bash app/onboarding/tests/e2e/intro_e2e_test.sh KELVANE-APP KELVANE OUTPUT-DIR
#
# Exits 77 (skipped) when Xvfb, the X tools or python3 are missing.
set -uo pipefail
source "$(dirname "$0")/../../../shell/tests/e2e/e2e_helpers.sh"
e2e_begin "app kelvane out" "python3" "$@"

tour="Welcome to Kelvane"
panel_title="Choose folders or files to list\\."

# How many page changes the log holds, and the last one.
page_changes() { grep -c "kelvane\[intro\] Page " "$home/app.log"; }
last_page() { grep "kelvane\[intro\] Page " "$home/app.log" | tail -1 | sed 's/.*Page \([0-9]*\) of.*/\1/'; }
finish() {
  [[ $failures -eq 0 ]] && echo "intro e2e: ok"
  exit $((failures > 0))
}
changes_reach() { (($(page_changes) >= $1)); }
last_page_is() { [[ $(last_page) == "$1" ]]; }
# Presses KEY in the tour and waits for the page change it makes: the log's
# change count reaching $2; then the page shown must be $3.
step() {
  press "$intro" "$1"
  if wait_until 30 changes_reach "$2"; then
    # The count may see a line the program is still writing.
    wait_until 10 last_page_is "$3" || fail "$1 showed page $(last_page), not $3"
  else
    fail "$1 changed no page (expected page $3)"
  fi
}

fresh_home intro
fixture=$work/Postcards
mkdir -p "$fixture/summer"
printf 'sea\n' >"$fixture/summer/coast.txt"
printf 'hill\n' >"$fixture/inland.txt"

start_app
main=$(visible_window Kelvane)
[[ -n $main ]] || { fail "no main window"; cat "$home/app.log" >&2; exit 1; }

# --- It opens by itself, on its first page ---------------------------------
intro=$(visible_window "$tour")
[[ -n $intro ]] || { fail "the tour didn't open by itself"; quit_app intro "$main"; finish; }
geometry=$(xdotool getwindowgeometry "$intro" | sed -n 's/.*Geometry: //p')
[[ $geometry == 920x600 ]] || fail "the tour is $geometry, not 920x600"
wait_screen_settled 20
shoot intro-hero

# --- The arrows: Left on the first page does nothing, Right ×7 ------------
press "$intro" Left
step Right 1 2
for page in 3 4 5 6 7 8; do
  step Right $((page - 1)) "$page"
  [[ $page == 4 ]] && { wait_screen_settled 20; shoot intro-insights; }
done
wait_screen_settled 20
shoot intro-finish
# Right on the last page does nothing: the next change is Left's, to page 7.
press "$intro" Right
step Left 8 7

# --- Escape closes without a folder panel ----------------------------------
press "$intro" Escape
wait_hidden "$tour" || fail "Escape left the tour open"
wait_screen_settled 20
[[ $(visible_now "$panel_title") == 0 ]] || fail "Escape opened the folder panel"

# --- "Welcome Tour" opens it again, at its first page ----------------------
# Over the main window at its smallest size this time (the first start's
# screenshots show it at 1240 × 780).
xdotool windowsize "$main" 900 560 2>/dev/null
wait_screen_settled 20
open_popup press "$main" alt+h || fail "the Help menu didn't open"
xdotool key Return
wait_until 20 no_popup
intro=$(visible_window "$tour")
[[ -n $intro ]] || { fail "\"Welcome Tour\" opened no tour"; quit_app intro "$main"; finish; }
wait_screen_settled 20
shoot intro-reopened-over-900x560
step Right 9 2
for page in 3 4 5 6 7 8; do step Right $((page + 6)) "$page"; done

# --- Return on the last page: the tour closes, the panel opens once --------
press "$intro" Return
wait_hidden "$tour" || fail "Return on the last page left the tour open"
if [[ -z $(visible_window "$panel_title") ]]; then
  fail "Return on the last page opened no folder panel"
else
  wait_screen_settled 20
  shoot intro-panel
  [[ $(visible_now "$panel_title") == 1 ]] || fail "$(visible_now "$panel_title") folder panels opened"
  if choose_in_panel "$panel_title" "$fixture"; then
    wait_scans_end 60 || fail "the scan didn't end: $("$kelvane" lists --json 2>&1)"
    [[ $(list_field name | head -1) == Postcards ]] ||
      fail "no list named Postcards: $("$kelvane" lists --json 2>&1)"
    wait_screen_settled 20
    shoot intro-list
  fi
fi
quit_app intro "$main"

# --- A second start opens no tour ------------------------------------------
start_app
main=$(visible_window Postcards)
[[ -n $main ]] || { fail "the second start didn't open the list"; finish; }
wait_log 60 "kelvane[launch] Opened after the start: nothing" ||
  fail "the second start opened something: $(grep 'Opened after the start' "$home/app.log")"
[[ $(visible_now "$tour") == 0 ]] || fail "the tour opened on the second start"
wait_screen_settled 20
shoot intro-second-start
quit_app intro-second "$main"
finish
