#!/usr/bin/env bash
# Moving marked copies to the Trash as a user does, under a virtual X
# display.
# - The folder "Photos", scanned by `kelvane scan`, holds three copies of a
#   photo (one named with a Latin-1 byte), two copies of a larger file and
#   a hard link to one of them, a unique file and a pair of which one copy
#   is deleted after the scan; one copy of the photo is rewritten after
#   the scan (same size and date, other bytes). Find, Auto Select → "Keep
#   the Newest Copy", "Move to Trash…" and Return in the sheet: the Trash's
#   info files name exactly the copies that went, `kelvane lists` counts
#   the rows the scan found (a scan of a tracked folder keeps them), the
#   copies that went have left their sets, `kelvane export` carries the
#   rewritten set numbers, the rewritten copy stays ("1 skipped because they changed
#   since the search."), the hard link stays ("1 skipped because they are
#   the same file as the copy kept."), and the bytes freed are the sizes of
#   the distinct files that went.
# - 2,000 marked copies, the move held at its test gate after its first
#   copy and the program sent SIGTERM there: after a restart, every path in
#   the Trash's info files has left its set, and every file the scan found
#   is still listed.
# - The same over a plain list of three folders, the program killed with
#   SIGKILL at the gate: the restart settles the move the program didn't
#   finish: every path in the Trash's info files is gone from the list,
#   every file still on disk is listed, and the Trash holds no info file
#   without its text.
# - A folder replaced by a symbolic link to a folder outside after the
#   scan: nothing moves, nothing outside the scanned folder changes.
# - An older scan of a tracked folder: "Move to Trash…" stays disabled and
#   opens nothing.
# Screenshots in OUTPUT-DIR.
#
#   bash app/duplicates/tests/e2e/duplicates_bin_e2e_test.sh KELVANE-APP KELVANE OUTPUT-DIR
#
# Exits 77 (skipped) only when Xvfb, the X tools or python3 are missing.
set -uo pipefail
source "$(dirname "$0")/../../../shell/tests/e2e/e2e_helpers.sh"
e2e_begin "app kelvane out" "python3" "$@"

# Points in the window's own coordinates at its first size (1240 × 780,
# the menu bar on top): the toolbar's "Find Duplicates"; the mark bar's
# "Auto Select" (from the bottom edge) and "Move to Trash…" (from the bottom
# right corner).
read -ra find_duplicates <<<"${KEL_E2E_FIND_DUPLICATES_AT:-873 37}"
read -ra auto_select <<<"${KEL_E2E_AUTO_SELECT_AT:-280 -20}"
read -ra move_to_bin <<<"${KEL_E2E_MOVE_TO_BIN_AT:--60 -20}"

# The program's log lines of one kind, counted.
log_count() { grep -cF "$1" "$home/app.log" 2>/dev/null || true; }

# The last move's log line ("Moved N copies of list L to the Trash, B bytes
# freed; skipped S, failed F. NOTICE").
moved_line() { grep -F "copies of list $1 to the Trash" "$home/app.log" | tail -1; }

# The original paths the Trash's info files name, one a line, sorted.
trashed_paths() {
  python3 - "$XDG_DATA_HOME/Trash/info" <<'PY' | sort
import os, sys, urllib.parse
folder = sys.argv[1]
if os.path.isdir(folder):
    for name in os.listdir(folder):
        if not name.endswith(".trashinfo"):
            continue
        for line in open(os.path.join(folder, name), "rb"):
            if line.startswith(b"Path="):
                path = urllib.parse.unquote_to_bytes(line[5:].strip().decode("ascii"))
                sys.stdout.buffer.write(path + b"\n")
PY
}

# The total size of the files in the Trash.
trashed_bytes() {
  python3 - "$XDG_DATA_HOME/Trash/files" <<'PY'
import os, sys
folder = sys.argv[1]
total = 0
if os.path.isdir(folder):
    for name in os.listdir(folder):
        total += os.lstat(os.path.join(folder, name)).st_size
print(total)
PY
}

# The list's files as "path=number" lines, sorted ("-" for none), from
# `kelvane export` (paths as the tool writes them: lossy text).
stored_numbers() {
  "$kelvane" export "$1" --format json --columns path,duplicateGroup --files-only --output - \
    2>/dev/null | python3 -c '
import json, sys
for row in json.load(sys.stdin):
    n = row.get("Duplicate Group")
    print("%s=%s" % (row["Path"], "-" if n is None else n))' | sort
}
listed_paths() { stored_numbers "$1" | sed 's/=[^=]*$//'; }

# The rows of list $1, as `kelvane lists` counts them.
list_rows() {
  "$kelvane" lists --json 2>/dev/null | python3 -c '
import json, sys
print(next((l["rows"] for l in json.load(sys.stdin) if str(l["id"]) == sys.argv[1]), ""))' "$1"
}

# Opens the duplicates screen with the toolbar's button (the window is
# then titled "Duplicates") and searches the whole list; whether the search
# ended.
find_in() {
  # The button shows once the list has opened: a click that came first
  # found nothing there, so it is clicked again while no screen shows.
  wait_screen_settled 20
  dups=
  for _ in 1 2 3; do
    click "$main" "${find_duplicates[@]}"
    dups=$(visible_window Duplicates 20)
    [[ -n $dups ]] && break
  done
  [[ -n $dups ]] || { fail "$1: \"Find Duplicates\" didn't show the duplicates screen"; return 1; }
  wait_screen_settled 10
  press "$dups" ctrl+shift+r
  wait_log 180 "The search of list $2 found" || { fail "$1: the search didn't end"; return 1; }
  wait_screen_settled 10
}

# Auto Select → "Keep the Newest Copy", the menu's first item.
keep_newest() {
  open_popup click "$dups" "${auto_select[@]}" || { fail "$1: no Auto Select menu"; return 1; }
  xdotool key Down Return
  wait_until 20 no_popup
}

sheet_title='Move [0-9,]+ cop(y|ies) to the Trash\?'

# "Move to Trash…", then the confirmation sheet; its window id in $sheet.
open_sheet() {
  click "$dups" "${move_to_bin[@]}"
  sheet=$(visible_window "$sheet_title")
  [[ -n $sheet ]] || { fail "$1: \"Move to Trash…\" showed no sheet"; return 1; }
  wait_screen_settled 10
}

# --- Keep the newest copy of each set ----------------------------------

fresh_home bin
photos=$work/Photos
mkdir -p "$photos"/{a,b,c,e}
head -c 5000 /dev/urandom >"$photos/a/IMG 1.jpg"
cp "$photos/a/IMG 1.jpg" "$photos/b/IMG 1.jpg"
cafe="$photos/c/caf"$'\xe9'".jpg"
cp "$photos/a/IMG 1.jpg" "$cafe"
head -c 70000 /dev/urandom >"$photos/a/big.bin"
cp "$photos/a/big.bin" "$photos/b/big.bin"
ln "$photos/a/big.bin" "$photos/c/big link.bin"
printf 'only one of these\n' >"$photos/a/unique.txt"
head -c 4000 /dev/urandom >"$photos/e/gone.jpg"
cp "$photos/e/gone.jpg" "$photos/e/gone copy.jpg"
# The newest copy of each set lies in a/ (the hard link shares its date,
# and the smaller path keeps).
touch -d '2024-05-03 12:00' "$photos/a/IMG 1.jpg"
touch -d '2024-05-01 12:00' "$photos/b/IMG 1.jpg"
touch -d '2024-05-02 12:00' "$cafe"
touch -d '2024-06-03 12:00' "$photos/a/big.bin"
touch -d '2024-06-01 12:00' "$photos/b/big.bin"
"$kelvane" scan "$photos" >/dev/null 2>&1 || fail "kelvane scan of Photos failed"
rm "$photos/e/gone.jpg"
list=$(list_field id | head -1)
rows_before=$(list_rows "$list")
start_on_list "$list"
start_app
main=$(visible_window Photos)
if [[ -z $main ]]; then
  fail "bin: no window"
  cat "$home/app.log" >&2
  exit 1
fi
wait_screen_settled 10
if find_in bin "$list"; then
  grep -F "The search of list $list found" "$home/app.log" | tail -1 | grep -qF "found 2 sets" ||
    fail "bin: not 2 sets: $(grep -F "The search of list $list" "$home/app.log" | tail -1)"
  # After the search: the rewritten copy, same size and date, other bytes.
  head -c 5000 /dev/urandom >"$cafe"
  touch -d '2024-05-02 12:00' "$cafe"
  if keep_newest bin; then
    wait_screen_settled 10
    shoot bin-marked
    if open_sheet bin; then
      shoot bin-sheet
      press "$sheet" Return
      wait_log 120 "copies of list $list to the Trash" || fail "bin: the move didn't end"
      wait_hidden "$sheet_title" 30 || fail "bin: the sheet stayed open"
      wait_screen_settled 10
      shoot bin-moved
      line=$(moved_line "$list")
      expected=$(printf '%s\n' "$photos/b/IMG 1.jpg" "$photos/b/big.bin" | sort)
      [[ $(trashed_paths) == "$expected" ]] ||
        fail "bin: the Trash holds
$(trashed_paths)
not
$expected"
      [[ $(list_rows "$list") == "$rows_before" ]] ||
        fail "bin: the scan has $(list_rows "$list") rows, not the $rows_before it found"
      grep -qF "Moved 2 copies of list $list to the Trash, 75000 bytes freed; skipped 2, failed 0." \
        <<<"$line" || fail "bin: the move did $line"
      [[ $(trashed_bytes) == 75000 ]] || fail "bin: the Trash holds $(trashed_bytes) bytes"
      grep -qF "1 skipped because they changed since the search." <<<"$line" ||
        fail "bin: no notice of the changed copy: $line"
      grep -qF "1 skipped because they are the same file as the copy kept." <<<"$line" ||
        fail "bin: no notice of the hard link: $line"
      [[ -e $cafe && -e "$photos/c/big link.bin" && -e "$photos/a/IMG 1.jpg" &&
        -e "$photos/a/big.bin" ]] || fail "bin: a kept or skipped copy is gone"
      # The stored numbers: the two copies left of each set share one, b/
      # has left its sets, the rest have none.
      stored_numbers "$list" | python3 -c '
import sys
photos = sys.argv[1]
rows = dict(line.rstrip("\n").rsplit("=", 1) for line in sys.stdin)
cafe = photos + "/c/caf\ufffd.jpg"
want_pairs = [(photos + "/a/IMG 1.jpg", cafe), (photos + "/a/big.bin", photos + "/c/big link.bin")]
bad = []
for one, two in want_pairs:
    if rows.get(one, "-") == "-" or rows.get(one) != rows.get(two):
        bad.append("%s=%s, %s=%s" % (one, rows.get(one), two, rows.get(two)))
if rows.get(want_pairs[0][0]) == rows.get(want_pairs[1][0]):
    bad.append("both sets share one number")
for path, number in rows.items():
    if number != "-" and path not in sum(want_pairs, ()):
        bad.append("%s=%s" % (path, number))
for b in bad:
    print(b, file=sys.stderr)
sys.exit(1 if bad else 0)' "$photos" || fail "bin: the stored numbers aren't the sets left"
    fi
  fi
fi
quit_app bin "${dups:-$main}"

# --- Stopped midway --------------------------------------------------------

# 1,000 sets of three copies: Keep the Newest Copy marks 2,000. The move
# waits at its test gate once its first copy is in the Trash; the program is
# sent SIGTERM there, and goes on when it says it stops the move.
fresh_home stop
many=$work/Many
python3 - "$many" <<'PY'
import os, sys
root = sys.argv[1]
for folder in ("one", "two", "three"):
    os.makedirs(os.path.join(root, folder))
for i in range(1000):
    data = ("file %d\n" % i).encode() * 8
    for day, folder in ((3, "one"), (1, "two"), (2, "three")):
        path = os.path.join(root, folder, "f%04d.txt" % i)
        with open(path, "wb") as f:
            f.write(data)
        stamp = 1714000000 + day * 86400
        os.utime(path, (stamp, stamp))
PY
"$kelvane" scan "$many" >/dev/null 2>&1 || fail "kelvane scan of Many failed"
manylist=$(list_field id | head -1)
manyrows=$(list_rows "$manylist")
start_on_list "$manylist"
gate=$(gate_folder bin)
export KEL_TEST_GATE_BIN=$gate
start_app
unset KEL_TEST_GATE_BIN
main=$(visible_window Many)
if [[ -n $main ]] && find_in stop "$manylist" && keep_newest stop && open_sheet stop; then
  shoot stop-sheet
  press "$sheet" Return
  if gate_reached "$gate" 1; then
    wait_screen_settled 10
    shoot stop-moving
    kill -TERM "$app_pid"
    wait_log 60 "Stopping the move to the Trash of list $manylist" ||
      fail "stop: SIGTERM didn't stop the move"
    gate_open "$gate" 1
    wait_exit "$app_pid" 120
    [[ $exit_code == 0 ]] || { fail "stop: SIGTERM ended the program with $exit_code"; tail -20 "$home/app.log" >&2; }
    trashed=$(trashed_paths)
    count=$(grep -c . <<<"$trashed")
    ((count >= 1 && count < 2000)) || fail "stop: $count copies went to the Trash, not some of 2,000"
  else
    fail "stop: the move never reached its gate"
    kill -9 "$app_pid" 2>/dev/null
  fi
  gate_open "$gate" 1
  # A restart: the scan lists what it found, and what is in the Trash has
  # left its set.
  start_app
  main=$(visible_window Many)
  [[ -n $main ]] || fail "stop: no window after the restart"
  numbers=$(stored_numbers "$manylist")
  while IFS= read -r path; do
    [[ -n $path ]] && ! grep -qxF -- "$path=-" <<<"$numbers" &&
      fail "stop: $path is in the Trash and still in a set"
  done <<<"$(trashed_paths)"
  [[ $(list_rows "$manylist") == "$manyrows" ]] ||
    fail "stop: the scan has $(list_rows "$manylist") rows, not the $manyrows it found"
  [[ -n $main ]] && quit_app stop "$main"
else
  fail "stop: no move to stop"
  [[ -n ${dups:-$main} ]] && quit_app stop "${dups:-$main}"
fi

# --- Killed midway ---------------------------------------------------------

# The same 2,000 copies as one plain list of the three folders; the program
# is killed with SIGKILL while its move waits at the gate.
fresh_home kill
many=$work/Many
"$kelvane" scan --name Many "$many/one" "$many/two" "$many/three" >/dev/null 2>&1 ||
  fail "kelvane scan of Many's folders failed"
killlist=$(list_field id | head -1)
killrows=$(list_rows "$killlist")
start_on_list "$killlist"
gate=$(gate_folder kill)
export KEL_TEST_GATE_BIN=$gate
start_app
unset KEL_TEST_GATE_BIN
main=$(visible_window Many)
if [[ -n $main ]] && find_in kill "$killlist" && keep_newest kill && open_sheet kill; then
  press "$sheet" Return
  if gate_reached "$gate" 1; then
    kill -9 "$app_pid"
    wait_exit "$app_pid" 30
  else
    fail "kill: the move never reached its gate"
    kill -9 "$app_pid" 2>/dev/null
  fi
  gate_open "$gate" 1
  count=$(grep -c . <<<"$(trashed_paths)")
  ((count >= 1 && count < 2000)) || fail "kill: $count copies went to the Bin, not some of 2,000"
  # A restart settles the move: the list is what the disk holds.
  start_app
  main=$(visible_window Many)
  [[ -n $main ]] || fail "kill: no window after the restart"
  wait_log 60 "Settled the interrupted move to the Trash of list $killlist" ||
    fail "kill: the restart didn't settle the move"
  listed=$(listed_paths "$killlist")
  on_disk=$(find "$many" -type f | sort)
  while IFS= read -r path; do
    [[ -n $path ]] && grep -qxF -- "$path" <<<"$listed" && fail "kill: $path is in the Bin and still listed"
  done <<<"$(trashed_paths)"
  missing=$(comm -23 <(printf '%s\n' "$on_disk") <(printf '%s\n' "$listed"))
  [[ -z $missing ]] || fail "kill: files on disk no longer listed: $(head -3 <<<"$missing")"
  [[ $(list_rows "$killlist") == $((killrows - count)) ]] ||
    fail "kill: the list has $(list_rows "$killlist") rows, not $((killrows - count))"
  for info in "$XDG_DATA_HOME"/Trash/info/*.trashinfo; do
    [[ -s $info ]] || fail "kill: $info has no text"
  done
  [[ -n $main ]] && quit_app kill "$main"
else
  fail "kill: no move to stop"
  [[ -n ${dups:-$main} ]] && quit_app kill "${dups:-$main}"
fi

# --- A folder turned into a link after the scan -------------------------

fresh_home link
linked=$work/Linked
outside=$work/Outside
mkdir -p "$linked/keep" "$linked/go" "$outside"
head -c 6000 /dev/urandom >"$linked/keep/x.bin"
cp "$linked/keep/x.bin" "$linked/go/x.bin"
touch -d '2024-05-03 12:00' "$linked/keep/x.bin"
touch -d '2024-05-01 12:00' "$linked/go/x.bin"
"$kelvane" scan "$linked" >/dev/null 2>&1 || fail "kelvane scan of Linked failed"
linklist=$(list_field id | head -1)
start_on_list "$linklist"
start_app
main=$(visible_window Linked)
if [[ -n $main ]] && find_in link "$linklist"; then
  # After the search: go/ now lies outside, reached through a link.
  mv "$linked/go" "$outside/go"
  ln -s "$outside/go" "$linked/go"
  if keep_newest link && open_sheet link; then
    press "$sheet" Return
    wait_log 120 "copies of list $linklist to the Trash" || fail "link: the move didn't end"
    wait_screen_settled 10
    shoot link-moved
    grep -qF "Moved 0 copies of list $linklist to the Trash, 0 bytes freed; skipped 1, failed 0." \
      <<<"$(moved_line "$linklist")" || fail "link: the move did $(moved_line "$linklist")"
    [[ -f $outside/go/x.bin && -f $linked/keep/x.bin ]] || fail "link: a file went"
    [[ -z $(trashed_paths) ]] || fail "link: the Trash holds $(trashed_paths)"
  fi
else
  fail "link: no window or no sets"
fi
quit_app link "${dups:-$main}"

# --- An older scan -----------------------------------------------------------

fresh_home older
tracked=$work/Tracked
mkdir -p "$tracked"
head -c 3000 /dev/urandom >"$tracked/one.bin"
cp "$tracked/one.bin" "$tracked/two.bin"
"$kelvane" scan "$tracked" >/dev/null 2>&1 || fail "kelvane scan of Tracked failed"
"$kelvane" scan "$tracked" >/dev/null 2>&1 || fail "the second kelvane scan of Tracked failed"
older=$(list_field id | tail -1)
[[ $older != "$(list_field id | head -1)" ]] || fail "older: the folder has one scan"
start_on_list "$older"
start_app
main=$(visible_window Tracked)
if [[ -n $main ]] && find_in older "$older" && keep_newest older; then
  wait_screen_settled 10
  # The disabled button opens no sheet: Esc then leaves the screen (with a
  # sheet open it would close the sheet).
  click "$dups" "${move_to_bin[@]}"
  # Its tool tip, when the display shows one over a disabled button.
  wait_until 5 popup_shown && wait_screen_settled 5
  shoot older-scan
  press "$dups" Escape
  main=$(visible_window Tracked 30)
  [[ -n $main ]] || fail "older: the disabled \"Move to Trash…\" opened something"
  none_visible "$sheet_title" || fail "older: the disabled \"Move to Trash…\" opened the sheet"
  [[ $(list_rows "$older") == 2 ]] || fail "older: the older scan has $(list_rows "$older") rows"
  dups=
else
  fail "older: no window or no sets"
fi
quit_app older "${dups:-$main}"

if ((failures > 0)); then
  echo "$failures failure(s); screenshots in $out"
  exit 1
fi
echo "duplicates bin e2e passed; screenshots in $out"
