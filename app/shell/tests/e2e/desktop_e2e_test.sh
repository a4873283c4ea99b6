#!/usr/bin/env bash
# The window keeps this desktop's habits, under a virtual X display: its
# title names the program, Ctrl+F reaches the search field from the table,
# Escape in the field clears the search, Alt+Up goes to the enclosing
# folder as a file manager does, and Ctrl+Q with nothing running quits at
# once. A folder scanned by `kelvane scan` is opened at launch; effects are
# read back from the window's title and the saved session.
#
#   bash app/shell/tests/e2e/desktop_e2e_test.sh KELVANE-APP KELVANE OUTPUT-DIR
#
# Exits 77 (skipped) only when Xvfb, the X tools or python3 are missing.
set -uo pipefail
source "$(dirname "$0")/e2e_helpers.sh"
e2e_begin "app kelvane out" "python3" "$@"

search_is() { wait_pref LastSession "value and value.get(\"search\") == \"$1\""; }

fresh_home desktop
fixture=$work/habits
mkdir -p "$fixture/a/b"
printf 'one\n' >"$fixture/top.txt"
printf 'two\n' >"$fixture/a/b/deep.txt"
"$kelvane" scan "$fixture" >/dev/null 2>&1 || fail "kelvane scan failed"
list=$(list_field id | head -1)

# --- The title, Ctrl+F and Escape ------------------------------------------
start_on_list "$list"
start_app
main=$(visible_window habits)
if [[ -z $main ]]; then
  fail "the list's window didn't show"
  tail -20 "$home/app.log" >&2
else
  title=$(xdotool getwindowname "$main")
  [[ $title == "habits — Kelvane" ]] || fail "the window is titled \"$title\""
  # The table has the focus at the start; Ctrl+F moves it to the search.
  press "$main" ctrl+f
  type_text "$main" "zz"
  search_is zz || fail "Ctrl+F: typing didn't reach the search field"
  press "$main" Escape
  search_is "" || fail "Escape left the search at $(pref LastSession)"
  # The field keeps the focus: typing goes on in it.
  type_text "$main" "deep"
  search_is deep || fail "after Escape the search isn't \"deep\": $(pref LastSession)"
  wait_screen_settled 10
  shoot desktop-search
  # Nothing runs: Ctrl+Q ends the program at once (a sanitized build adds
  # its leak check to the time, hence the margin over half a second).
  started=$(date +%s%N)
  press "$main" ctrl+q
  wait_exit "$app_pid"
  elapsed=$((($(date +%s%N) - started) / 1000000))
  echo "quit took $elapsed ms"
  [[ $exit_code == 0 ]] || fail "Ctrl+Q ended with $exit_code"
  ((elapsed < ${KEL_E2E_QUIT_LIMIT_MS:-1500})) || fail "quitting took $elapsed ms"
fi

# --- Alt+Up: from a/b to a, then to the whole list ---------------------------
deep=$(folder_id "$list" "$fixture/a/b")
if [[ -z $deep ]]; then
  fail "no folder a/b in the library"
else
  start_on_scoped_list "$list" "$deep"
  start_app
  main=$(visible_window "habits|b")
  if [[ -z $main ]]; then
    fail "the scoped window didn't show"
  else
    press "$main" alt+Up
    wait_scope_change "$deep" || fail "Alt+Up left the scope at $(session_scope)"
    [[ $(session_scope) == "$(folder_id "$list" "$fixture/a")" ]] ||
      fail "Alt+Up went to $(session_scope), not a/"
    wait_screen_settled 10
    shoot desktop-enclosing
    quit_app enclosing "$main"
  fi
fi

[[ $failures -eq 0 ]] && echo "desktop e2e: ok"
exit $((failures > 0))
