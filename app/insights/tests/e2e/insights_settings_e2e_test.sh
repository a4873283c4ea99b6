#!/usr/bin/env bash
# The Insights tab of the settings window as a user meets it, under a
# virtual X display: a small folder is scanned by the command line and the
# window starts on it, with "SettingsTab" = "insights". Ctrl+, opens
# Settings on the Insights tab with the section list holding the keyboard.
# Tab reaches "Add Breakdown", Space opens its menu, typing "genre" picks
# Genre and Return adds it: "InsightsSections" ends with a shown Genre.
# Shift+Tab, Home and Space uncheck "Summary". "Kinds" is dragged above
# "Summary" with the mouse (button down on Kinds, moved up in small steps,
# let go over the upper half of Summary): the arrangement starts with
# Kinds, then Summary. Tab twice and Space press "Restore Defaults": the
# twelve built-in sections come back, all shown, in their first order.
# After each step "InsightsSections" is decoded and compared; a
# screenshot of each step goes to OUTPUT-DIR.
#
#   bash app/insights/tests/e2e/insights_settings_e2e_test.sh KELVANE-APP KELVANE OUTPUT-DIR
#
# Exits 77 (skipped) only when Xvfb, the X tools or python3 are missing.
set -uo pipefail
source "$(dirname "$0")/../../../shell/tests/e2e/e2e_helpers.sh"
e2e_begin "app kelvane out build?" "python3" "$@"

defaults='tiles+ history+ treemap+ suggestions+ kinds+ years+ extensions+ folders+ lastUsed+ cameras+ lenses+ codecs+'

# The stored arrangement as "ID+" (shown) or "ID-" (hidden) words, a
# breakdown's id being "column.RAW"; "default" when nothing is stored.
arrangement() {
  pref InsightsSections | python3 -c '
import json, sys
sections = json.load(sys.stdin)
if sections is None:
    print("default")
    sys.exit(0)
words = []
for s in sections:
    (case, value), = s["kind"].items()
    name = "column." + value["_0"] if case == "column" else case
    words.append(name + ("+" if s.get("shown", True) else "-"))
print(" ".join(words))'
}
arrangement_is() { [[ $(arrangement) == "$1" ]]; }
expect_arrangement() {
  wait_until 20 arrangement_is "$2" || fail "insights settings: after $1 the sections are \"$(arrangement)\", not \"$2\""
}

# The rows (top and bottom, in the window's coordinates) and the left and
# right ends of the selection highlight in the window $1: the longest run
# of lines mostly in a saturated blue. Prints "TOP BOTTOM LEFT RIGHT", or
# nothing when there is none.
highlight_band() {
  local width height
  read -r width height < <(xdotool getwindowgeometry "$1" |
                             sed -n 's/.*Geometry: \([0-9]*\)x\([0-9]*\).*/\1 \2/p')
  import -window "$1" -depth 8 rgb:- 2>/dev/null | python3 -c '
import sys
w, h = int(sys.argv[1]), int(sys.argv[2])
data = sys.stdin.buffer.read()
if len(data) < w * h * 3:
    sys.exit(0)
best = None
run = None
for y in range(h):
    row = data[y * w * 3:(y + 1) * w * 3]
    xs = [x for x in range(w)
          if row[3 * x + 2] > 140 and row[3 * x + 2] > row[3 * x] + 60]
    if len(xs) > w * 0.4:
        run = (run[0], y, min(run[2], xs[0]), max(run[3], xs[-1])) if run else (y, y, xs[0], xs[-1])
    else:
        if run and (best is None or run[1] - run[0] > best[1] - best[0]):
            best = run
        run = None
if run and (best is None or run[1] - run[0] > best[1] - best[0]):
    best = run
if best:
    print(*best)' "$width" "$height"
}
band_found() { band=$(highlight_band "$1"); [[ -n $band ]]; }

fresh_home insights-settings
folder=$work/Holiday
mkdir -p "$folder/Photos"
printf 'one\n' >"$folder/one.txt"
printf 'two\n' >"$folder/Photos/two.txt"
"$kelvane" scan "$folder" >/dev/null 2>&1 || fail "kelvane scan of Holiday failed"
list=$(list_field id | head -1)
start_on_list "$list"
set_preference SettingsTab insights

start_app
main=$(visible_window Holiday)
if [[ -z $main ]]; then
  fail "insights settings: no window titled Holiday"
  cat "$home/app.log" >&2
else
  wait_screen_settled 10
  press "$main" ctrl+comma
  settings=$(visible_window Settings)
  if [[ -z $settings ]]; then
    fail "insights settings: Ctrl+, showed no window titled Settings"
  else
    wait_screen_settled 10
    shoot insights-settings
    echo "e2e-insights-settings.png should show the Insights tab: the twelve sections, all checked"
    [[ $(arrangement) == default ]] || fail "insights settings: sections stored before any change: $(arrangement)"

    # Add Breakdown › Genre, by keyboard.
    press "$settings" Tab
    if open_popup press "$settings" space; then
      shoot insights-settings-menu
      xdotool type --delay 40 genre
      wait_screen_settled 5
      shoot insights-settings-menu-genre
      xdotool key --clearmodifiers Return
      wait_until 20 no_popup || fail "insights settings: the menu stayed open"
      expect_arrangement "adding Genre" "$defaults column.genre+"
      wait_screen_settled 10
      shoot insights-settings-genre
      echo "e2e-insights-settings-genre.png should show Genre last, checked, with \"Breakdown\" and a remove button"
    else
      fail "insights settings: Space on Add Breakdown opened no menu"
    fi

    # Summary unchecked.
    press "$settings" shift+Tab
    press "$settings" Home
    press "$settings" space
    expect_arrangement "unchecking Summary" "tiles- ${defaults#tiles+ } column.genre+"
    wait_screen_settled 10
    shoot insights-settings-unchecked

    # Kinds (the fifth row) dragged above Summary. The highlight shows
    # where the selected row lies: first Summary's, then Kinds'.
    summary=""
    kinds=""
    if wait_until 20 band_found "$settings"; then summary=$band; fi
    for _ in 1 2 3 4; do press "$settings" Down; done
    wait_screen_settled 10
    if [[ -n $summary ]] && wait_until 20 band_found "$settings" && [[ $band != "$summary" ]]; then
      kinds=$band
    fi
    if [[ -z $summary || -z $kinds ]]; then
      fail "insights settings: no selected row found on screen (Summary: '$summary', Kinds: '$kinds')"
    else
      echo "note: Summary row at $summary, Kinds row at $kinds (top bottom left right)"
      read -r s_top s_bottom s_left s_right <<<"$summary"
      read -r k_top k_bottom _ _ <<<"$kinds"
      x=$(((s_left + s_right) / 3))
      from=$(((k_top + k_bottom) / 2))
      to=$((s_top + (s_bottom - s_top) / 4))
      xdotool mousemove --window "$settings" "$x" "$from"
      xdotool mousedown 1
      # Small steps, so the press turns into a drag and the drag follows.
      for ((y = from - 2; y > to; y -= 3)); do
        xdotool mousemove --window "$settings" "$x" "$y"
        sleep 0.03
      done
      xdotool mousemove --window "$settings" "$x" "$to"
      sleep 0.2
      xdotool mousemove --window "$settings" "$((x + 1))" "$to"
      sleep 0.2
      xdotool mouseup 1
      expect_arrangement "dragging Kinds above Summary" \
        "kinds+ tiles- history+ treemap+ suggestions+ years+ extensions+ folders+ lastUsed+ cameras+ lenses+ codecs+ column.genre+"
      wait_screen_settled 10
      shoot insights-settings-dragged
      echo "e2e-insights-settings-dragged.png should show Kinds first, then Summary unchecked"
    fi

    # Restore Defaults: from the list, past Add Breakdown.
    press "$settings" Tab
    press "$settings" Tab
    press "$settings" space
    expect_arrangement "Restore Defaults" "$defaults"
    wait_screen_settled 10
    shoot insights-settings-restored
    echo "e2e-insights-settings-restored.png should show the twelve sections in their first order, all checked, no Genre"
  fi
  quit_app "insights settings" "$main"
fi
if ((failures > 0)); then
  echo "$failures failure(s); screenshots in $out"
  exit 1
fi
echo "insights settings e2e passed; screenshots in $out"
