#!/usr/bin/env bash
# What opens by itself after a start, as a user meets it under a virtual X
# display: the intro tour on a first start (What's New then never for this
# release; Ctrl+W closes the tour), What's New after an update (Return or
# Escape closes it), nothing on the next start, and the tour after a login start that shows no main
# window.
#
#   bash app/shell/tests/e2e/launch_e2e_test.sh KELVANE-APP KELVANE OUTPUT-DIR
#
# What a start opened is read from the program's log ("Opened after the
# start: …"), so nothing waits for a window that must not come. Exits 77
# (skipped) only when Xvfb can't start.
set -uo pipefail
source "$(dirname "$0")/e2e_helpers.sh"
e2e_begin "app kelvane out" "" "$@"

prefs() { cat "$XDG_CONFIG_HOME/Kelvane/preferences.json" 2>/dev/null; }
pref_is() {  # KEY VALUE: the preference holds that text
  prefs | python3 -c 'import json,sys; d=json.load(sys.stdin); sys.exit(d.get(sys.argv[1]) != sys.argv[2])' "$1" "$2"
}

# --- A first start: the tour, at 920 × 600, and not What's New -------------
fresh_home first
start_app
main=$(visible_window Kelvane)
[[ -n $main ]] || fail "first: no main window"
intro=$(visible_window "Welcome to Kelvane")
if [[ -z $intro ]]; then
  fail "first: the tour didn't open"
else
  geometry=$(xdotool getwindowgeometry "$intro" | sed -n 's/.*Geometry: //p')
  [[ $geometry == 920x600 ]] || fail "first: the tour is $geometry"
fi
wait_log 60 "kelvane[launch] Opened after the start: the intro tour" ||
  fail "first: the log doesn't say the tour opened"
[[ $(visible_now "What's New") == 0 ]] || fail "first: What's New opened beside the tour"
shoot launch-first
wait_until 20 pref_is IntroShownVersion 4 || fail "first: IntroShownVersion: $(prefs)"
wait_until 20 pref_is KelWhatsNewShownVersion 4.0 || fail "first: KelWhatsNewShownVersion: $(prefs)"
# Ctrl+W closes the tour and leaves the main window.
if [[ -n $intro ]]; then
  press "$intro" ctrl+w
  wait_hidden "Welcome to Kelvane" || fail "first: Ctrl+W left the tour open"
  [[ $(visible_now Kelvane) == 1 ]] || fail "first: Ctrl+W in the tour hid the main window"
fi
quit_app first "$main"
start_app
[[ -n $(visible_window Kelvane) ]] || fail "first, again: no main window"
wait_log 60 "kelvane[launch] Opened after the start: nothing" || fail "first, again: the log doesn't say nothing opened"
[[ $(visible_now "Welcome to Kelvane") == 0 && $(visible_now "What's New") == 0 ]] ||
  fail "first, again: something opened on the second start"
quit_app first-again

# --- After an update: What's New once; Return closes it --------------------
fresh_home update
mkdir -p "$XDG_CONFIG_HOME/Kelvane"
printf '{"IntroShownVersion": "4", "KelWhatsNewShownVersion": "3.9"}\n' \
  >"$XDG_CONFIG_HOME/Kelvane/preferences.json"
start_app
main=$(visible_window Kelvane)
news=$(visible_window "What's New")
if [[ -z $news ]]; then
  fail "update: What's New didn't open"
else
  shoot launch-whats-new
  press "$news" Return
  wait_hidden "What's New" || fail "update: Return left What's New open"
fi
[[ $(visible_now "Welcome to Kelvane") == 0 ]] || fail "update: the tour opened"
wait_until 20 pref_is KelWhatsNewShownVersion 4.0 || fail "update: KelWhatsNewShownVersion: $(prefs)"
quit_app update "$main"
start_app
[[ -n $(visible_window Kelvane) ]] || fail "update, again: no main window"
# (The first start logged What's New.)
wait_log 60 "kelvane[launch] Opened after the start: nothing" || fail "update, again: the log doesn't say nothing opened"
[[ $(visible_now "What's New") == 0 ]] || fail "update, again: What's New opened again"
quit_app update-again

# --- After an update, Escape closes What's New as it closes About ----------
fresh_home escape
mkdir -p "$XDG_CONFIG_HOME/Kelvane"
printf '{"IntroShownVersion": "4", "KelWhatsNewShownVersion": "3.9"}\n' \
  >"$XDG_CONFIG_HOME/Kelvane/preferences.json"
start_app
main=$(visible_window Kelvane)
news=$(visible_window "What's New")
if [[ -z $news ]]; then
  fail "escape: What's New didn't open"
else
  press "$news" Escape
  wait_hidden "What's New" || fail "escape: Escape left What's New open"
fi
wait_until 20 pref_is KelWhatsNewShownVersion 4.0 || fail "escape: KelWhatsNewShownVersion: $(prefs)"
[[ -n $main ]] && quit_app escape "$main"

# --- A login start: no main window, the tour all the same ------------------
fresh_home login
start_app --login
[[ -n $(visible_window "Welcome to Kelvane") ]] || fail "login: the tour didn't open"
[[ $(visible_now Kelvane) == 0 ]] || fail "login: the main window showed"
shoot launch-login
kill -TERM "$app_pid"
wait_exit "$app_pid"
[[ $exit_code == 0 ]] || fail "login: SIGTERM ended the program with $exit_code"

[[ $failures -eq 0 ]] && echo "launch e2e: ok"
exit $((failures > 0))
