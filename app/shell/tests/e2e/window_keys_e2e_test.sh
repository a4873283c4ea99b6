#!/usr/bin/env bash
# The window's keys and places as a file manager's user expects them, under
# a virtual X display without a window manager: Ctrl+2, Ctrl+3, Ctrl+4,
# Ctrl+5 and Ctrl+1 show the open list as Tree, Grouped, Gallery, Insights
# and Table (read back from the saved session and "LastLayout"); Window ▸
# Schedules opens the Schedules window; Ctrl+, opens Settings centred over
# the main window and inside the screen, and a click on each of its tabs
# leaves its place and size as they were. A screenshot of each layout and of Settings.
#
#   bash app/shell/tests/e2e/window_keys_e2e_test.sh KELVANE-APP KELVANE OUTPUT-DIR
#
# Exits 77 (skipped) only when Xvfb, the X tools or python3 are missing.
set -uo pipefail
source "$(dirname "$0")/e2e_helpers.sh"
e2e_begin "app kelvane out" "python3" "$@"

fresh_home keys
fixture=$work/Keys
mkdir -p "$fixture/docs"
for i in 1 2 3; do printf '%s\n' "$i" >"$fixture/note$i.txt"; done
printf 'x\n' >"$fixture/docs/inner.txt"
"$kelvane" scan "$fixture" >/dev/null 2>&1 || fail "kelvane scan failed"
start_on_list "$(list_field id | head -1)"
start_app
main=$(visible_window Keys)
if [[ -z $main ]]; then
  fail "the list's window didn't show"
  tail -20 "$home/app.log" >&2
  exit 1
fi
wait_screen_settled 10

# --- Ctrl+1 … Ctrl+5 ----------------------------------------------------------
for step in 2:tree 3:grouped 4:gallery 5:insights 1:list; do
  key=${step%%:*} layout=${step#*:}
  press "$main" "ctrl+$key"
  wait_pref LastSession "value and value.get('layout') == '$layout'" ||
    fail "Ctrl+$key: the session's layout is $(pref LastSession)"
  [[ $(pref LastLayout) == "\"$layout\"" ]] || fail "Ctrl+$key: LastLayout is $(pref LastLayout)"
  wait_screen_settled 10
  shoot "keys-ctrl-$key-$layout"
done

# --- Window ▸ Schedules ----------------------------------------------------------
# The Window menu opens on "Kelvane"; "Schedules" is next.
if open_popup press "$main" alt+w; then
  wait_screen_settled 5
  shoot keys-window-menu
  xdotool key Down Return
  wait_until 20 no_popup
  schedules=$(visible_window Schedules 30)
  if [[ -z $schedules ]]; then
    fail "Window ▸ Schedules opened no window"
  else
    wait_screen_settled 10
    shoot keys-schedules
    press "$schedules" ctrl+w
    wait_hidden Schedules || fail "Ctrl+W left the Schedules window open"
  fi
else
  fail "the Window menu didn't open"
fi

# --- Settings: centred over the main window, one size -----------------------------
# x y width height of a window, its frame as the X server places it.
geometry_of() {
  xwininfo -id "$1" 2>/dev/null | awk '
    /Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF }
    /Width:/ { w = $NF } /Height:/ { h = $NF } END { print x, y, w, h }'
}
press "$main" ctrl+comma
settings=$(visible_window Settings)
if [[ -z $settings ]]; then
  fail "Ctrl+, showed no Settings window"
else
  wait_screen_settled 10
  shoot keys-settings
  read -r mx my mw mh < <(geometry_of "$main")
  read -r sx sy sw sh < <(geometry_of "$settings")
  echo "main at $mx,$my ${mw}x$mh; settings at $sx,$sy ${sw}x$sh"
  ((sx >= 0 && sy >= 0 && sx + sw <= 1400 && sy + sh <= 900)) ||
    fail "Settings lies off the 1400 × 900 screen at $sx,$sy ${sw}x$sh"
  dx=$(((sx + sw / 2) - (mx + mw / 2))) dy=$(((sy + sh / 2) - (my + mh / 2)))
  ((dx * dx <= 4 && dy * dy <= 4)) || fail "Settings is not centred over the main window ($dx, $dy)"
  # Profiles, Insights and Storage in the tab bar (their places in the
  # window's first size).
  for tab in 156 246 336; do
    before=$(screen_sum)
    click "$settings" "$tab" 25
    wait_screen_settled 10 "$before"
    shoot "keys-settings-tab-at-$tab"
    read -r tx ty tw th < <(geometry_of "$settings")
    [[ "$tx $ty $tw $th" == "$sx $sy $sw $sh" ]] ||
      fail "tab $tab: Settings moved or changed size to $tx,$ty ${tw}x$th"
  done
  [[ $(pref SettingsTab) == '"storage"' ]] ||
    fail "the last tab chosen is $(pref SettingsTab), not Storage"
fi
quit_app keys "$main"

[[ $failures -eq 0 ]] && echo "window keys e2e: ok"
exit $((failures > 0))
