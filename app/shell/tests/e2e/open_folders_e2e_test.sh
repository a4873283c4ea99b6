#!/usr/bin/env bash
# Folders handed to `kelvane-app` as a file manager's "Open With Kelvane"
# hands them (the desktop entry's %F), under a virtual X display: a start
# with a folder scans it as a drop on the window does; a second start with
# another folder, given relative to where it starts, hands it to the
# running window, which scans it too, and ends at once; an unknown option
# is refused with the usage line. The lists are read back through
# `kelvane lists`.
#
#   bash app/shell/tests/e2e/open_folders_e2e_test.sh KELVANE-APP KELVANE OUTPUT-DIR
#
# Exits 77 (skipped) only when Xvfb, the X tools or python3 are missing.
set -uo pipefail
source "$(dirname "$0")/e2e_helpers.sh"
e2e_begin "app kelvane out" "python3" "$@"

fresh_home open
launch_extras_seen
mkdir -p "$work/Holiday/day1" "$work/Papers"
for i in 1 2 3; do printf '%s\n' "$i" >"$work/Holiday/day1/p$i.jpg"; done
printf 'a\n' >"$work/Papers/a.pdf"

# --- kelvane-app FOLDER: scanned as a drop ---------------------------------------
start_app "$work/Holiday"
main=$(visible_window "Holiday|Kelvane")
[[ -n $main ]] || { fail "no window after kelvane-app FOLDER"; tail -20 "$home/app.log" >&2; exit 1; }
wait_list_row 60 name Holiday || fail "kelvane-app FOLDER scanned nothing: $(list_field name)"
wait_scans_end 60 || fail "the scan of Holiday didn't end"
[[ $(newest_rows) == 4 ]] || fail "Holiday lists $(newest_rows) rows, not 4"
wait_screen_settled 10
shoot open-folder-first

# --- A second start with a folder: handed to the running window -------------------
# (The path runs in $work: "Papers" is relative to it.)
"$app" Papers 2>>"$home/second.log" &
second=$!
pids+=("$second")
wait_exit "$second" 30
[[ $exit_code == 0 ]] || fail "the second start ended with $exit_code: $(cat "$home/second.log")"
wait_list_row 60 name Papers || fail "the second start's folder wasn't scanned: $(list_field name)"
wait_scans_end 60 || fail "the scan of Papers didn't end"
list_count_is 2 || fail "the library holds $(list_field id | wc -l) lists, not 2"
wait_screen_settled 10
shoot open-folder-second

# --- An unknown option: the usage line, exit 2 ------------------------------------
"$app" --nonsense >"$work/usage.out" 2>&1
code=$?
[[ $code == 2 ]] || fail "kelvane-app --nonsense ended with $code"
grep -qF "Usage: kelvane-app [--login | FOLDER...]" "$work/usage.out" ||
  fail "kelvane-app --nonsense said: $(cat "$work/usage.out")"

quit_app open "$main"
[[ $failures -eq 0 ]] && echo "open folders e2e: ok"
exit $((failures > 0))
