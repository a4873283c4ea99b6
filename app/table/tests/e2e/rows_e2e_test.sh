#!/usr/bin/env bash
# Acting on rows as a user does, under a virtual X display: a folder of 25
# small files and a Latin-1 name scanned through the Scan button; "Open"
# from the row menu on every row (a stand-in xdg-open first on PATH counts
# the calls: 20), "Copy Files" (the clipboard's text/uri-list carries %E9
# and the GNOME target starts "copy"), Backspace on two rows and Ctrl+Z
# (row counts through `kelvane lists --json`), and Space for the preview
# window; then a folder and a file inside it, Ctrl+Backspace and Return:
# only the folder goes to $XDG_DATA_HOME/Trash (trash-list shows it when
# installed) and the scan keeps both rows (a scan of a tracked folder is the
# record of what the folder held). Screenshots in OUTPUT-DIR.
#
#   bash app/table/tests/e2e/rows_e2e_test.sh KELVANE-APP KELVANE OUTPUT-DIR
#
# Exits 77 (skipped) only when Xvfb, the X tools, xclip or python3 are
# missing.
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
  open_popup right_click "$1" "${table_row[@]}" ||
    { fail "no row menu"; return 1; }
  for _ in $(seq "$2"); do xdotool key Down; done
  xdotool key Return
  wait_until 20 no_popup
}

# The calls of the stand-in xdg-open so far, and whether none is still
# running (each is a process of its own).
calls_now() { if [[ -e $calls ]]; then wc -l <"$calls"; else echo 0; fi; }
calls_settled() { (($(calls_now) >= $1)) && ! grep -qsF -- "$work/bin/xdg-open" /proc/[0-9]*/cmdline; }
# A preview window (titled with the file's name, or "N of M").
preview_shown() { xdotool search --onlyvisible --name ' of |\.txt' >/dev/null 2>&1; }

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
  choose_in_panel "$panel_title" "$fixture"
  wait_scans_end 60 || fail "rows: the scan didn't end"
  wait_screen_settled 20
  rows=$(newest_rows)
  click "$main" "${table_row[@]}"
  press "$main" ctrl+a
  shoot rows-selected

  # "Open" on every row opens the first 20.
  menu_item "$main" 1
  # The program starts every call at once: once 20 are in and none runs,
  # a 21st would have been too.
  wait_until 30 calls_settled 20
  opened=$(calls_now)
  [[ $opened == 20 ]] || fail "open: $opened calls of xdg-open, not 20"

  # "Copy Files": the URIs keep the Latin-1 byte; GNOME's target says copy.
  menu_item "$main" 6
  wait_until 20 xclip -o -selection clipboard -t text/uri-list >/dev/null 2>&1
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
  wait_until 30 preview_shown || fail "preview: no preview window"
  wait_screen_settled 10
  shoot rows-preview
  press "$main" Escape

  # The folder and the file inside it: only the folder moves; the scan
  # keeps both rows.
  click "$main" "${table_row[@]}"
  press "$main" ctrl+End
  press "$main" shift+Up
  rows=$(newest_rows)
  press "$main" ctrl+BackSpace
  question=$(visible_window "Move 2 items to the Trash\\?")
  if [[ -z $question ]]; then
    fail "bin: no question"
  else
    shoot rows-bin-question
    press "$question" Return
    wait_until 30 test -d "$XDG_DATA_HOME/Trash/files/zz"
    wait_screen_settled 10
    [[ $(newest_rows) == "$rows" ]] || fail "bin: the scan has $(newest_rows) rows, not the $rows it found"
    [[ -d $XDG_DATA_HOME/Trash/files/zz && ! -e $fixture/zz ]] ||
      fail "bin: the folder isn't in the Trash"
    [[ -e $XDG_DATA_HOME/Trash/files/inner.txt ]] && fail "bin: the file was moved on its own"
    if command -v trash-list >/dev/null; then
      grep -q "$fixture/zz\$" <<<"$(trash-list 2>/dev/null)" || fail "bin: trash-list doesn't show $fixture/zz"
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
