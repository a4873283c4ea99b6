#!/usr/bin/env bash
# The file table as a user meets it, under a virtual X display: a folder of
# about 300 items (names with a space, a newline and a Latin-1 byte, a
# folder of 60 files, a file removed after the scan) scanned through the
# Scan button, its rows, a click on the "Size" header, Ctrl+End, and a scan
# of 50,000 files whose rows grow under the table; effects checked through
# `kelvane lists --json` and the preferences file, with a screenshot of the
# screen after each step in OUTPUT-DIR.
#
#   bash app/table/tests/e2e/table_e2e_test.sh KELVANE-APP KELVANE OUTPUT-DIR
#
# Run by hand. Each path starts with the intro tour and What's New marked as
# seen: they open by themselves over the table on a first start. Each
# screenshot waits until the screen has settled after the step. Exits 77
# (skipped) only when Xvfb, the X tools or python3 are missing.
set -uo pipefail
source "$(dirname "$0")/../../../shell/tests/e2e/e2e_helpers.sh"
e2e_begin "app kelvane out" "python3" "$@"

# Where the controls are, in the window's own coordinates at its first size
# (1240 × 780, the menu bar included): the Scan button's face, a row of
# the table, and the "Size" header of the standard columns.
scan_face=(40 36)
table_row=(700 160)
size_header=(800 103)
panel_title="Choose folders or files to list\\."

# Whether the app still runs with its window $1 (whose title is the open
# list's name).
alive() { kill -0 "$app_pid" 2>/dev/null && xdotool getwindowname "$1" >/dev/null 2>&1; }

# Waits up to 30 s until the newest list is scanning and holds more than $1
# rows; prints its row count then. Fails once the scan has ended first.
scanning_rows_above() {
  local state rows
  for _ in $(seq 300); do
    read -r state rows < <("$kelvane" lists --json 2>/dev/null | python3 -c '
import json, sys
lists = json.load(sys.stdin)
print(lists[0]["state"], lists[0]["rows"]) if lists else print("none 0")' 2>/dev/null)
    if [[ $state == scanning ]]; then
      ((rows > $1)) && { echo "$rows"; return 0; }
    elif [[ $state != none ]]; then
      return 1
    fi
    sleep 0.1
  done
  return 1
}

# --- A folder of about 300 items ------------------------------------------
fresh_home rows
launch_extras_seen
fixture=$work/fixture
mkdir -p "$fixture/sixty" "$fixture/misc"
printf 'space\n' >"$fixture/with space.txt"
printf 'newline\n' >"$fixture/line"$'\n'"break.txt"
printf 'latin\n' >"$fixture/caf"$'\xe9'".txt"
for i in $(seq 60); do head -c $((i * 100)) /dev/zero >"$fixture/sixty/f$i.bin"; done
for i in $(seq 230); do printf '%s\n' "$i" >"$fixture/misc/note$i.txt"; done
head -c 777777 /dev/zero >"$fixture/doomed.bin"
start_app
main=$(visible_window Kelvane)
if [[ -z $main ]]; then
  fail "rows: no window"; cat "$home/app.log" >&2
else
  click "$main" "${scan_face[@]}"
  if choose_in_panel "$panel_title" "$fixture"; then
    wait_scans_end 30 || fail "rows: the scan didn't end"
    rm "$fixture/doomed.bin"
    # The open list titles the window.
    [[ -n $(visible_window fixture) ]] || fail "rows: the window isn't titled with the list's name"
    wait_screen_settled 10 || fail "rows: the screen didn't settle after the scan"
    shoot table-rows
    # A click on "Size" sorts by size and remembers the sort.
    before=$(screen_sum)
    click "$main" "${size_header[@]}"
    wait_pref ListSort '"\"column\": \"size\"" in json.dumps(value)' || fail "rows: no sort by size was kept"
    wait_screen_settled 10 "$before" || fail "rows: the sort changed nothing on screen"
    shoot table-sorted-by-size
    prefs=$XDG_CONFIG_HOME/Kelvane/preferences.json
    # The sort is kept as a data value: base64 of its JSON.
    sort=$(python3 -c '
import base64, json, sys
value = json.load(open(sys.argv[1]))["ListSort"]
print(base64.b64decode(value["$data"]).decode())' "$prefs" 2>&1)
    [[ $sort == *'"column":"size"'* ]] || fail "rows: ListSort isn't by size: $sort"
    # Ctrl+End shows the last row.
    click "$main" "${table_row[@]}"
    wait_screen_settled 10
    before=$(screen_sum)
    press "$main" ctrl+End
    wait_screen_settled 10 "$before" || fail "rows: Ctrl+End changed nothing on screen"
    shoot table-end
    alive "$main" || fail "rows: the window went away"
  fi
  quit_app rows "$main"
fi

# --- 50,000 files scanned in the app: the rows grow under the table -------
fresh_home big
launch_extras_seen
big=$work/tree
for d in $(seq 50); do
  mkdir -p "$big/$d"
  (cd "$big/$d" && touch $(seq -f 'f%g' 1000))
done
start_app
main=$(visible_window Kelvane)
if [[ -z $main ]]; then
  fail "big: no window"
else
  click "$main" "${scan_face[@]}"
  if choose_in_panel "$panel_title" "$big"; then
    # A look once the scan has listed some rows, and another once it has
    # listed more; a scan that ends first leaves them out.
    if shown=$(scanning_rows_above 0); then
      click "$main" "${table_row[@]}"
      shoot table-growing-1
      scanning_rows_above "$shown" >/dev/null && shoot table-growing-2
    fi
    wait_scans_end 120 || fail "big: the scan didn't end"
    [[ -n $(visible_window tree) ]] || fail "big: the window isn't titled with the list's name"
    wait_screen_settled 10 || fail "big: the screen didn't settle after the scan"
    shoot table-grown
    want=$(($(find "$big" | wc -l) - 1))
    got=$(list_field rows | head -1)
    [[ $got == "$want" ]] || fail "big: the list holds $got rows, find counts $want"
    alive "$main" || fail "big: the window went away"
  fi
  quit_app big "$main"
fi

if ((failures > 0)); then
  echo "$failures failure(s); screenshots in $out"
  exit 1
fi
echo "table e2e passed; screenshots in $out"
