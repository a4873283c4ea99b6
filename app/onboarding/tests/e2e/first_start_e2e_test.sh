#!/usr/bin/env bash
# A brand-new user's first start, under a virtual X display: no
# preferences, no seen flags, no library. The intro tour ("Welcome to
# Kelvane", 920 × 600) opens by itself over the main window, which shows
# the welcome screen, and What's New doesn't; the user closes the tour
# (Ctrl+W), clicks "Choose Folder…" on the welcome screen, types a folder
# into the open panel and sees its list: the window titled with the
# folder's name, its rows in `kelvane lists --json`. The tour is marked
# seen and doesn't open on the next start. Screenshots in OUTPUT-DIR.
#
#   bash app/onboarding/tests/e2e/first_start_e2e_test.sh KELVANE-APP KELVANE OUTPUT-DIR
#
# Exits 77 (skipped) when Xvfb, the X tools or python3 are missing.
set -uo pipefail
source "$(dirname "$0")/../../../shell/tests/e2e/e2e_helpers.sh"
e2e_begin "app kelvane out" "python3" "$@"

# The tour's window must show its first page. (Set this to a reason to
# let the check of its content fail while a page is being rebuilt.)
intro_content_expected_to_fail=""

# "Choose Folder…" on the welcome screen, in the window's own coordinates
# at its first size (1240 × 780): in the drop zone, under its sentence.
read -ra choose_folder <<<"${KEL_E2E_CHOOSE_FOLDER:-732 243}"
panel_title="Choose folders or files to list\\."

fresh_home first-start
# Nothing of a user's: no preferences file, no library.
[[ ! -e $XDG_CONFIG_HOME/Kelvane && ! -e $library ]] || fail "the fresh home isn't empty"
fixture=$work/Holiday
mkdir -p "$fixture/day one"
printf 'sun\n' >"$fixture/day one/beach.txt"
printf 'sand\n' >"$fixture/day one/dune.txt"
printf 'list\n' >"$fixture/packing.txt"

start_app
main=$(visible_window Kelvane)
[[ -n $main ]] || { fail "no main window"; cat "$home/app.log" >&2; exit 1; }

# --- What opens first: the tour over the main window ------------------------
intro=$(visible_window "Welcome to Kelvane")
if [[ -z $intro ]]; then
  fail "the intro tour didn't open"
else
  geometry=$(xdotool getwindowgeometry "$intro" | sed -n 's/.*Geometry: //p')
  [[ $geometry == 920x600 ]] || fail "the tour is $geometry, not 920x600"
  wait_screen_settled 20
  shoot first-start-intro
  import -window "$intro" "$work/intro.png" 2>/dev/null
  colours=$(identify -format '%k' "$work/intro.png" 2>/dev/null)
  if ((${colours:-0} > 8)); then
    [[ -n $intro_content_expected_to_fail ]] &&
      echo "NOTE: the tour now shows its first page ($colours colours): its check can be a hard one"
  elif [[ -n $intro_content_expected_to_fail ]]; then
    echo "XFAIL: the tour shows no page ($colours colour(s)): $intro_content_expected_to_fail"
  else
    fail "the tour shows no page ($colours colour(s))"
  fi
fi
[[ $(visible_now "What's New") == 0 ]] || fail "What's New opened on a first start"
grep -q "kelvane\[launch\] Opened after the start: the intro tour" "$home/app.log" ||
  fail "the log doesn't say the tour opened: $(grep 'kelvane\[launch\]' "$home/app.log")"
wait_pref IntroShownVersion 'value == "4"' || fail "the tour isn't marked seen: $(pref IntroShownVersion)"

# --- The user closes the tour and meets the welcome screen ------------------
if [[ -n $intro ]]; then
  press "$intro" ctrl+w
  wait_hidden "Welcome to Kelvane" || fail "Ctrl+W left the tour open"
fi
[[ $(visible_now Kelvane) == 1 ]] || fail "closing the tour hid the main window"
wait_screen_settled 20
shoot first-start-welcome

# --- Choose Folder…: the panel, the folder typed, its list ------------------
click "$main" "${choose_folder[@]}"
if [[ -z $(visible_window "$panel_title") ]]; then
  fail "\"Choose Folder…\" opened no panel"
  shoot first-start-no-panel
elif choose_in_panel "$panel_title" "$fixture"; then
  wait_scans_end 60 || fail "the scan didn't end: $("$kelvane" lists --json 2>&1)"
  [[ $(list_field name | head -1) == Holiday ]] ||
    fail "no list named Holiday: $("$kelvane" lists --json 2>&1)"
  # Its subfolder and three files.
  wait_rows 4 || fail "the list holds $(newest_rows) rows, not 4"
  [[ -n $(visible_window Holiday) ]] || fail "the window isn't titled with the list's name"
  wait_screen_settled 20
  shoot first-start-list
fi
quit_app first-start "$main"

# --- The next start: the list again, no tour --------------------------------
start_app
main=$(visible_window Holiday)
[[ -n $main ]] || fail "the next start didn't open the list"
# The program logs what it opened after the start, once it has decided.
wait_log 60 "kelvane[launch] Opened after the start: nothing" ||
  fail "the next start opened something: $(grep 'Opened after the start' "$home/app.log")"
[[ $(visible_now "Welcome to Kelvane") == 0 ]] || fail "the tour opened again"
wait_screen_settled 20
shoot next-start
quit_app next-start "$main"

[[ $failures -eq 0 ]] && echo "first start e2e: ok"
exit $((failures > 0))
