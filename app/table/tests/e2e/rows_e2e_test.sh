#!/usr/bin/env bash
# Acting on rows as a user does, under a virtual X display: a folder of 25
# small files and a Latin-1 name scanned through the Scan button; "Open"
# from the row menu on every row (a stand-in xdg-open first on PATH counts
# the calls: 20), "Copy Files" (the clipboard's text/uri-list carries %E9
# and the GNOME target starts "copy"), Backspace on two rows and Ctrl+Z
# (row counts through `kelvane lists --json`), and Space for the preview
# window; then a folder and a file inside it, Ctrl+Backspace and Return:
# only the folder goes to $XDG_DATA_HOME/Trash (trash-list shows it when
# installed) and the rows of both leave the list. Screenshots in
# OUTPUT-DIR.
#
#   bash app/table/tests/e2e/rows_e2e_test.sh KELVANE-APP KELVANE OUTPUT-DIR
#
# Run by hand (its fixed waits are not meant for a loaded machine). Exits
# 77 (skipped) only when Xvfb, the X tools, xclip or python3 are missing.
set -uo pipefail
source "$(dirname "$0")/../../../shell/tests/e2e/e2e_helpers.sh"
e2e_begin "app kelvane out" "python3 xclip" "$@"

scan_face=(40 36)
table_row=(700 160)
panel_title="Choose folders or files to list\\."

# xdg-open that records its argument instead of opening anything.
fake_xdg_open
calls=$opened

# The row menu of the selection, then the item `$2` steps down from its
# top (separators are skipped by the keys).
menu_item() {
  xdotool mousemove --sync --window "$1" "${table_row[@]}" click 3
  sleep 0.7
  for _ in $(seq "$2"); do xdotool key Down; done
  xdotool key Return
  sleep 0.7
}

fresh_home rows
launch_extras_seen
fixture=$work/fixture
mkdir -p "$fixture"
for i in $(seq -w 25); do printf '%s\n' "$i" >"$fixture/f$i.txt"; done
printf 'latin\n' >"$fixture/caf"$'\xe9'".txt"
# Last in path order: the folder, then the file inside it.
mkdir -p "$fixture/zz"
printf 'inner\n' >"$fixture/zz/inner.txt"
start_app
main=$(visible_window Kelvane)
if [[ -z $main ]]; then
  fail "rows: no window"; cat "$home/app.log" >&2
else
  click "$main" "${scan_face[@]}"
  panel=$(visible_window "$panel_title")
  press "$panel" ctrl+a
  type_text "$panel" "$fixture"
  press "$panel" Return
  sleep 0.5
  [[ $(visible_now "$panel_title") == 0 ]] || press "$panel" Return
  for _ in $(seq 300); do
    states=$(list_field state)
    [[ -n $states ]] && ! grep -q scanning <<<"$states" && break
    sleep 0.1
  done
  sleep 1
  rows=$(newest_rows)
  click "$main" "${table_row[@]}"
  press "$main" ctrl+a
  shoot rows-selected

  # "Open" on every row opens the first 20.
  menu_item "$main" 1
  # Each call is a process of its own: wait for the last, then a little
  # longer in case a 21st comes.
  for _ in $(seq 100); do
    (($(cat "$calls" 2>/dev/null | wc -l) >= 20)) && break
    sleep 0.1
  done
  sleep 1
  opened=$(cat "$calls" 2>/dev/null | wc -l)
  [[ $opened == 20 ]] || fail "open: $opened calls of xdg-open, not 20"

  # "Copy Files": the URIs keep the Latin-1 byte; GNOME's target says copy.
  menu_item "$main" 6
  uris=$(xclip -o -selection clipboard -t text/uri-list 2>/dev/null)
  [[ $uris == *%E9* ]] || fail "copy files: no %E9 in the uri-list: $uris"
  gnome=$(xclip -o -selection clipboard -t x-special/gnome-copied-files 2>/dev/null | head -1)
  [[ $gnome == copy ]] || fail "copy files: the GNOME target starts \"$gnome\""

  # Backspace removes two rows; Ctrl+Z brings them back.
  click "$main" "${table_row[@]}"
  press "$main" ctrl+Home
  press "$main" shift+Down
  press "$main" BackSpace
  wait_rows $((rows - 2)) || fail "backspace: $(newest_rows) rows, not $((rows - 2))"
  shoot rows-removed
  press "$main" ctrl+z
  wait_rows "$rows" || fail "undo: $(newest_rows) rows, not $rows"
  shoot rows-restored

  # Space previews the selected row in a window of its own.
  click "$main" "${table_row[@]}"
  press "$main" space
  sleep 1.5
  shoot rows-preview
  [[ -n $(xdotool search --onlyvisible --name ' of |\.txt' 2>/dev/null | head -1) ]] ||
    fail "preview: no preview window"
  press "$main" Escape

  # The folder and the file inside it: only the folder moves; both rows go.
  click "$main" "${table_row[@]}"
  press "$main" ctrl+End
  press "$main" shift+Up
  rows=$(newest_rows)
  press "$main" ctrl+BackSpace
  question=$(visible_window "Move 2 items to the Bin\\?")
  if [[ -z $question ]]; then
    fail "bin: no question"
  else
    shoot rows-bin-question
    press "$question" Return
    wait_rows $((rows - 2)) || fail "bin: $(newest_rows) rows, not $((rows - 2))"
    [[ -d $XDG_DATA_HOME/Trash/files/zz && ! -e $fixture/zz ]] ||
      fail "bin: the folder isn't in the Trash"
    [[ -e $XDG_DATA_HOME/Trash/files/inner.txt ]] && fail "bin: the file was moved on its own"
    if command -v trash-list >/dev/null; then
      trash-list 2>/dev/null | grep -q "$fixture/zz\$" || fail "bin: trash-list doesn't show $fixture/zz"
    fi
    shoot rows-binned
  fi
  quit_app rows "$main"
fi

if ((failures > 0)); then
  echo "$failures failure(s); screenshots in $out"
  exit 1
fi
echo "rows e2e passed; screenshots in $out"
