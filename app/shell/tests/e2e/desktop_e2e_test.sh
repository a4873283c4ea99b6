#!/usr/bin/env bash
# The window keeps this desktop's habits, under a virtual X display: its
# title names the program, Ctrl+F reaches the search field from the table,
# Escape in the field clears the search, Alt+Up goes to the enclosing
# folder as a file manager does; the window's size is kept for the next
# start; an item no program opens says so in an alert. A folder scanned by
# `kelvane scan` is opened at launch; effects are read back from the
# window's title and the saved session.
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
  # Quit's time is held by timing_e2e_test.sh, which runs alone.
  quit_app search "$main"
fi

# --- An item no program opens: an alert says so ----------------------------
# xdg-open ends with 3 when no program is set for the file's kind.
printf '#!/bin/sh\nprintf "%%s\\n" "$1" >>"%s"\nexit 3\n' "$opened" >"$work/bin/xdg-open"
# The list opens searched for "top", the table holding the focus.
start_on_list "$list"
python3 - "$XDG_CONFIG_HOME/Kelvane/preferences.json" <<'PY'
import base64, json, sys
prefs = json.load(open(sys.argv[1]))
session = json.loads(base64.b64decode(prefs["LastSession"]["$data"]))
session["search"] = "top"
prefs["LastSession"]["$data"] = base64.b64encode(json.dumps(session).encode()).decode()
json.dump(prefs, open(sys.argv[1], "w"))
PY
start_app
main=$(visible_window habits)
if [[ -z $main ]]; then
  fail "open: the list's window didn't show"
  tail -20 "$home/app.log" >&2
  xdotool search --onlyvisible --name '' getwindowname %@ >&2
else
  # The first row, top.txt, under the filter bar and the header.
  wait_screen_settled 10
  click "$main" 300 127
  press "$main" ctrl+Down
  wait_until 20 test -s "$opened" || fail "open: xdg-open was not called"
  title="Couldn.t open “top\\.txt”: no application is set to open this kind of file\\."
  alert=$(visible_window "$title" 20)
  if [[ -z $alert ]]; then
    fail "open: no alert after xdg-open failed"
  else
    wait_screen_settled 10
    shoot desktop-open-failed
    press "$alert" Return
    wait_hidden "$title" || fail "open: the alert stayed"
  fi
  quit_app open "$main"
fi
fake_xdg_open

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
    # The window's size is kept for the next start.
    xdotool windowsize --sync "$main" 1000 640
    wait_screen_settled 10
    quit_app enclosing "$main"
    start_app
    main=$(visible_window "habits|a")
    if [[ -z $main ]]; then
      fail "size: the window didn't show again"
    else
      size=$(xdotool getwindowgeometry "$main" | sed -n 's/.*Geometry: //p')
      [[ $size == 1000x640 ]] || fail "size: the window came back at $size, not 1000x640"
      quit_app size "$main"
    fi
  fi
fi

[[ $failures -eq 0 ]] && echo "desktop e2e: ok"
exit $((failures > 0))
