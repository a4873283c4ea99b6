#!/usr/bin/env bash
# The duplicates screen as a user meets it, under a virtual X display. The
# folder "Photos", scanned by `kelvane scan`, holds three copies of a photo
# (one named with a space, one with a Latin-1 byte), two copies of a larger
# file and a hard link to one of them, a unique file, and two pairs of
# copies of which one file is made unreadable and one deleted after the
# scan; "Other" is a second list.
# - "Find Duplicates" in the toolbar, then Ctrl+Shift+R: the sets, files
#   and wasted bytes the screen shows (the program logs them) equal
#   `kelvane duplicates LIST --json`; the duplicate-group cells of `kelvane
#   export LIST --format json` carry the same sets; the notice reads "2
#   files couldn't be read and were skipped.";
# - Esc returns to the list; entering again shows the same sets; after
#   another list was open, and after a restart, the sets are read back
#   "From the last search";
# - "Show in List" shows the list grouped by duplicate set;
# - with the list scoped to one folder, a search of the current view
#   clears only that folder's numbers;
# - Cancel in the middle of a search (held at its test gate) leaves the
#   stored numbers as they were;
# - while `kelvane scan` writes the open list (held at its test gate), both
#   Find buttons are disabled and Ctrl+Shift+R searches nothing;
# - over a library another process holds locked (the program neither
#   opens a read-only library nor can one turn read-only under it), a
#   search shows its sets and the alert "The duplicate groups couldn't be
#   saved in the list.".
# Screenshots in OUTPUT-DIR.
#
#   bash app/duplicates/tests/e2e/duplicates_e2e_test.sh KELVANE-APP KELVANE OUTPUT-DIR
#
# Exits 77 (skipped) only when Xvfb, the X tools or python3 are missing.
# Run as root, the program and the tool run without the permission
# override (setpriv), so that a file without permissions can't be read;
# where that can't be done, the unreadable file is left out, and the
# script says so.
set -uo pipefail
source "$(dirname "$0")/../../../shell/tests/e2e/e2e_helpers.sh"
e2e_begin "app kelvane out" "python3" "$@"

# Points in the window's own coordinates at its first size (1240 × 780,
# the menu bar on top): the toolbar's "Find Duplicates"; on the duplicates
# screen the scope's "Whole list" and "Current view", the progress's
# "Cancel" at the end of the progress line under them (from the right edge,
# where it stays while the text changes) and "Show in List" (from the right
# edge); the sidebar's rows of the folders "Other" (below Photos and its
# scan) and "Photos".
read -ra find_duplicates <<<"${KEL_E2E_FIND_DUPLICATES_AT:-873 37}"
read -ra whole_list <<<"${KEL_E2E_WHOLE_LIST_AT:-274 80}"
read -ra current_view <<<"${KEL_E2E_CURRENT_VIEW_AT:-359 80}"
read -ra cancel_search <<<"${KEL_E2E_CANCEL_AT:--54 111}"
read -ra show_in_list <<<"${KEL_E2E_SHOW_IN_LIST_AT:--54 80}"
read -ra other_row <<<"${KEL_E2E_OTHER_ROW_AT:-60 175}"
read -ra photos_row <<<"${KEL_E2E_PHOTOS_ROW_AT:-60 102}"

# The program and the tool without the permission override when run as
# root: a file of mode 000 is then unreadable to them too.
unprivileged=()
if ((EUID == 0)); then
  if setpriv --bounding-set -dac_override,-dac_read_search true 2>/dev/null; then
    # shellcheck disable=SC2054 # one argument, a list of capabilities
    unprivileged=(setpriv --bounding-set -dac_override,-dac_read_search --)
    real_app=$app
    app=$work/kelvane-app
    printf '#!/bin/sh\nexec setpriv --bounding-set -dac_override,-dac_read_search -- "%s" "$@"\n' \
      "$real_app" >"$app"
    chmod +x "$app"
  else
    echo "note: setpriv can't drop the permission override: no unreadable file"
  fi
fi
can_deny=$((EUID != 0 || ${#unprivileged[@]} > 0))

# The program's log lines of one kind, counted.
log_count() { grep -cF "$1" "$home/app.log" 2>/dev/null || true; }

# Waits up to SECONDS until the log holds TEXT at least N times.
# wait_log_count SECONDS TEXT N
wait_log_count() { wait_until "$1" log_holds "$2" "$3"; }
log_holds() { (($(log_count "$1") >= $2)); }

# The figures of the last search of list $1 the program logged:
# "SETS FILES BYTES".
logged_figures() {
  grep -F "The search of list $1 found" "$home/app.log" | tail -1 |
    sed -n 's/.* found \([0-9]*\) sets of \([0-9]*\) files, \([0-9]*\) bytes wasted\..*/\1 \2 \3/p'
}

# The same figures from the tool's own search.
tool_figures() {
  "${unprivileged[@]}" "$kelvane" duplicates "$1" --json 2>/dev/null | python3 -c '
import json, sys
r = json.load(sys.stdin)
print(r["groupCount"], r["duplicateFiles"], r["wastedBytes"])'
}

# The list's duplicate-group cells as "path=number" lines, sorted ("-"
# for none), from `kelvane export`.
stored_numbers() {
  "$kelvane" export "$1" --format json --columns path,duplicateGroup --files-only --output - \
    2>/dev/null | python3 -c '
import json, sys
for row in json.load(sys.stdin):
    n = row.get("Duplicate Group")
    print("%s=%s" % (row["Path"], "-" if n is None else n))' | sort
}

# Whether the numbers of `stored_numbers` group the files as the tool's
# search of list $1 does, each set under its own number.
numbers_match_search() {
  local numbers=$work/numbers.txt
  stored_numbers "$1" >"$numbers"
  "${unprivileged[@]}" "$kelvane" duplicates "$1" --json 2>/dev/null |
    python3 -c '
import json, sys
report = json.load(sys.stdin)
stored = dict(line.rstrip("\n").rsplit("=", 1) for line in open(sys.argv[1]))
expected = {p: "-" for p in stored}
for g in report["groups"]:
    for m in g["members"]:
        expected[m["path"]] = str(g["number"])
bad = [p for p in stored if stored[p] != expected.get(p)]
for p in bad:
    print("%s: stored %s, searched %s" % (p, stored[p], expected.get(p)), file=sys.stderr)
sys.exit(1 if bad or not report["groups"] else 0)' "$numbers"
}

# Opens the duplicates screen with the toolbar's button: the window is
# then titled "Duplicates".
open_duplicates() {
  click "$main" "${find_duplicates[@]}"
  dups=$(visible_window Duplicates)
  [[ -n $dups ]] || { fail "$1: \"Find Duplicates\" didn't show the duplicates screen"; return 1; }
}

# --- The sets, the stored numbers, the way back, the read-back -----------

fresh_home dups
photos=$work/Photos
other=$work/Other
mkdir -p "$photos"/{a,b,c,d,e} "$other"
head -c 5000 /dev/urandom >"$photos/a/IMG 1.jpg"
cp "$photos/a/IMG 1.jpg" "$photos/b/IMG 1.jpg"
cp "$photos/a/IMG 1.jpg" "$photos/c/caf"$'\xe9'".jpg"
head -c 70000 /dev/urandom >"$photos/a/big.bin"
cp "$photos/a/big.bin" "$photos/b/big.bin"
ln "$photos/a/big.bin" "$photos/c/big link.bin"
printf 'only one of these\n' >"$photos/a/unique.txt"
head -c 3000 /dev/urandom >"$photos/d/locked.jpg"
cp "$photos/d/locked.jpg" "$photos/d/locked copy.jpg"
head -c 4000 /dev/urandom >"$photos/e/gone.jpg"
cp "$photos/e/gone.jpg" "$photos/e/gone copy.jpg"
printf 'another list\n' >"$other/notes.txt"
"$kelvane" scan "$other" >/dev/null 2>&1 || fail "kelvane scan of Other failed"
"$kelvane" scan "$photos" >/dev/null 2>&1 || fail "kelvane scan of Photos failed"
rm "$photos/e/gone.jpg"
unreadable=2
if ((can_deny)); then
  chmod 000 "$photos/d/locked.jpg"
else
  unreadable=1
fi
list=$(list_field id | head -1)
start_on_list "$list"
start_app
main=$(visible_window Photos)
if [[ -z $main ]]; then
  fail "dups: no window"
  cat "$home/app.log" >&2
  exit 1
fi
wait_screen_settled 10
if open_duplicates dups; then
  wait_screen_settled 10
  shoot duplicates-start
  press "$dups" ctrl+shift+r
  if wait_log 60 "The search of list $list found"; then
    wait_screen_settled 10
    shoot duplicates-sets
    [[ $(logged_figures "$list") == "$(tool_figures "$list")" ]] ||
      fail "sets: the screen shows $(logged_figures "$list"), the tool finds $(tool_figures "$list")"
    # The hard link and its file count once.
    [[ $(logged_figures "$list") == "2 5 "* ]] || fail "sets: not 2 sets of 5 files: $(logged_figures "$list")"
    numbers_match_search "$list" || fail "sets: the stored numbers aren't the search's sets"
    if ((unreadable == 2)); then
      last=$(grep -F "The search of list $list found" "$home/app.log" | tail -1)
      grep -qF "2 files couldn't be read and were skipped." <<<"$last" ||
        fail "sets: no notice of 2 unreadable files: $(grep -F "The search of list" "$home/app.log" | tail -1)"
    fi
  else
    fail "sets: the search didn't end"
  fi

  # Esc: back to the list; the screen again: the same sets.
  press "$dups" Escape
  main=$(visible_window Photos)
  [[ -n $main ]] || fail "back: Esc didn't return to the list"
  wait_screen_settled 10
  shoot duplicates-back
  if open_duplicates again; then
    wait_screen_settled 10
    shoot duplicates-again
    (($(log_count "Read back") == 0)) || fail "again: the sets were read back, not kept"
    press "$dups" Escape
    main=$(visible_window Photos)
  fi

  # Another list, then Photos again: its sets are read back.
  wait_screen_settled 10
  click "$main" "${other_row[@]}"
  other_window=$(visible_window Other)
  [[ -n $other_window ]] || fail "read back: the list Other didn't open"
  wait_screen_settled 10
  click "${other_window:-$main}" "${photos_row[@]}"
  main=$(visible_window Photos)
  wait_screen_settled 10
  if [[ -n $main ]] && open_duplicates "read back"; then
    wait_log 30 "Read back 2 sets of list $list from the last search." ||
      fail "read back: the sets weren't read back"
    wait_screen_settled 10
    shoot duplicates-read-back

    # Show in List: the list, grouped by duplicate set.
    click "$dups" "${show_in_list[@]}"
    main=$(visible_window Photos)
    [[ -n $main ]] || fail "show in list: the list didn't show"
    wait_pref LastSession 'value and value.get("layout") == "grouped"' ||
      fail "show in list: the layout is $(pref LastSession)"
    wait_screen_settled 10
    shoot duplicates-show-in-list
  fi
fi
quit_app dups "$main"

# A restart: the sets are read back.
reads=$(log_count "Read back 2 sets of list $list")
start_app
main=$(visible_window Photos)
if [[ -n $main ]]; then
  wait_screen_settled 10
  if open_duplicates restart; then
    wait_log_count 30 "Read back 2 sets of list $list" $((reads + 1)) ||
      fail "restart: the sets weren't read back"
    wait_screen_settled 10
    shoot duplicates-restart
  fi
  quit_app restart "${dups:-$main}"
else
  fail "restart: no window"
fi

# --- The current view of one folder --------------------------------------

before=$(stored_numbers "$list")
scope=$(folder_id "$list" "$photos/b")
[[ -n $scope ]] || fail "view: no folder row for $photos/b"
start_on_scoped_list "$list" "$scope"
start_app
main=$(visible_window Photos)
if [[ -n $main && -n $scope ]]; then
  wait_screen_settled 10
  if open_duplicates view; then
    wait_screen_settled 10
    click "$dups" "${current_view[@]}"
    press "$dups" ctrl+shift+r
    if wait_log 60 "The search of the current view of list $list found 0 sets"; then
      wait_screen_settled 10
      shoot duplicates-current-view
      after=$(stored_numbers "$list")
      # Only b's rows lost their numbers.
      expected=$(sed -E "s#^($(printf '%s' "$photos/b/" | sed 's/[.[\*^$/]/\\&/g')[^=]*)=.*#\1=-#" <<<"$before")
      [[ $after == "$expected" ]] || fail "view: the numbers are
$after
not
$expected"
    else
      fail "view: the search of the current view didn't end"
    fi
    click "$dups" "${whole_list[@]}"
  fi
  quit_app view "${dups:-$main}"
else
  fail "view: no window"
fi

# --- Cancel in the middle of a search -----------------------------------

# The program's searches wait at their test gate once they have compared
# the sizes, until the path lets each go on.
fresh_home cancel
cut=$work/Cut
mkdir -p "$cut/small" "$cut/large"
printf 'a small copy\n' >"$cut/small/one.txt"
cp "$cut/small/one.txt" "$cut/small/two.txt"
head -c 9000 /dev/urandom >"$cut/large/one.bin"
cp "$cut/large/one.bin" "$cut/large/two.bin"
"$kelvane" scan "$cut" >/dev/null 2>&1 || fail "kelvane scan of Cut failed"
cutlist=$(list_field id | head -1)
start_on_scoped_list "$cutlist" "$(folder_id "$cutlist" "$cut/small")"
gate=$(gate_folder duplicates)
export KEL_TEST_GATE_DUPLICATES=$gate
start_app
unset KEL_TEST_GATE_DUPLICATES
main=$(visible_window Cut)
if [[ -n $main ]]; then
  wait_screen_settled 10
  if open_duplicates cancel; then
    wait_screen_settled 10
    # The small folder's copies first, so that numbers are stored.
    click "$dups" "${current_view[@]}"
    press "$dups" ctrl+shift+r
    gate_reached "$gate" 1 || fail "cancel: the first search never reached its gate"
    gate_open "$gate" 1
    wait_log 60 "The search of the current view of list $cutlist found 1 sets" ||
      fail "cancel: the small folder's search didn't end"
    stored=$(stored_numbers "$cutlist")
    grep -q '=-$' <<<"$stored" || fail "cancel: no row without a number: $stored"
    # The whole list, held midway and cancelled there.
    click "$dups" "${whole_list[@]}"
    press "$dups" ctrl+shift+r
    if gate_reached "$gate" 2; then
      wait_screen_settled 10
      shoot duplicates-searching
      click "$dups" "${cancel_search[@]}"
      gate_open "$gate" 2
      wait_log 60 "The search of list $cutlist was cancelled." ||
        fail "cancel: the search wasn't cancelled: $(grep -F "list $cutlist" "$home/app.log" | tail -2)"
      grep -qF "The search of list $cutlist found" "$home/app.log" &&
        fail "cancel: the whole search ended as found"
      [[ $(stored_numbers "$cutlist") == "$stored" ]] ||
        fail "cancel: the stored numbers changed: $(stored_numbers "$cutlist")"
      wait_screen_settled 10
      shoot duplicates-cancelled
    else
      fail "cancel: the whole search never reached its gate"
    fi
  fi
  quit_app cancel "${dups:-$main}"
else
  fail "cancel: no window"
fi

# --- While the tool scans the open list ----------------------------------

# The tool's scan waits at its test gate with its first rows written: the
# list is being written while the program shows it.
gate=$(gate_folder scan)
KEL_TEST_GATE_SCAN=$gate "$kelvane" scan "$cut" >"$work/scan.out" 2>&1 &
scan_pid=$!
pids+=("$scan_pid")
scanning=
if gate_reached "$gate" 1; then
  scanning=$("$kelvane" lists --json 2>/dev/null | python3 -c '
import json, sys
print(next((str(l["id"]) for l in json.load(sys.stdin) if l["state"] == "scanning"), ""))')
fi
if [[ -n $scanning ]]; then
  start_on_list "$scanning"
  start_app
  main=$(visible_window Cut)
  if [[ -n $main ]]; then
    wait_screen_settled 10
    if open_duplicates scanning; then
      wait_screen_settled 10
      shoot duplicates-while-scanning
      press "$dups" ctrl+shift+r
      # Esc after it: once the list shows again, the program has handled
      # the chord too (it reads its keys in order), while the tool still
      # waited at its gate.
      press "$dups" Escape
      main=$(visible_window Cut)
      [[ -n $main ]] || fail "scanning: Esc didn't return to the list"
    fi
    gate_open "$gate" 1
    wait_exit "$scan_pid" 120
    [[ $exit_code == 0 ]] || fail "scanning: the tool's scan ended with $exit_code"
    # A search the program had started would have ended while the tool
    # finished: its list is four files.
    grep -qF "The search of list $scanning" "$home/app.log" &&
      fail "scanning: a search ran while the tool wrote the list"
    quit_app scanning "${dups:-$main}"
  else
    fail "scanning: no window"
  fi
else
  fail "scanning: the tool's scan never showed as scanning"
fi
gate_open "$gate" 1
wait_exit "$scan_pid" 120

# --- A library that can't be written --------------------------------------

# The program doesn't open a library it can't write (it takes a temporary
# one instead, and says so), and an open library can't be made read-only
# under it: another process holds the library's write lock while the
# search stores its sets, so the store fails as it does on a library that
# turned read-only.
fresh_home readonly
"$kelvane" scan "$photos" >/dev/null 2>&1 || fail "kelvane scan of Photos failed"
rolist=$(list_field id | head -1)
start_on_list "$rolist"
start_app
main=$(visible_window Photos)
if [[ -n $main ]]; then
  wait_screen_settled 10
  if open_duplicates readonly; then
    python3 - "$library" "$work/release" <<'PY' &
import os, sqlite3, sys, time
db = sqlite3.connect(sys.argv[1], timeout=30, isolation_level=None)
db.execute("BEGIN EXCLUSIVE")
open(sys.argv[2] + ".held", "w").close()
while not os.path.exists(sys.argv[2]):
    time.sleep(0.1)
db.execute("ROLLBACK")
PY
    holder=$!
    pids+=("$holder")
    wait_file 30 "$work/release.held" || fail "readonly: the lock wasn't taken"
    press "$dups" ctrl+shift+r
    wait_log 60 "The duplicate groups couldn't be saved in the list." ||
      fail "readonly: no alert: $(tail -3 "$home/app.log")"
    wait_log 10 "The search of list $rolist found 2 sets" ||
      fail "readonly: the sets didn't show"
    wait_screen_settled 10
    shoot duplicates-unwritable
    touch "$work/release"
    wait "$holder"
    grep -qv '=-$' <<<"$(stored_numbers "$rolist")" &&
      fail "readonly: numbers were stored: $(stored_numbers "$rolist")"
    alert=$(xdotool getwindowfocus 2>/dev/null)
    [[ -n $alert && $alert != "$dups" ]] && press "$alert" Return
  fi
  quit_app readonly "${dups:-$main}"
else
  fail "readonly: no window"
  tail -5 "$home/app.log" >&2
fi

if ((failures > 0)); then
  echo "$failures failure(s); screenshots in $out"
  exit 1
fi
echo "duplicates e2e passed; screenshots in $out"
