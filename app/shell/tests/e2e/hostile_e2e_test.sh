#!/usr/bin/env bash
# The window against what a hostile (or merely unlucky) user does to it,
# under a virtual X display:
# - Trash: a folder "gbin" scanned, then its "sub" replaced by a link to a
#   folder elsewhere holding its own target.txt; a.txt and sub/target.txt
#   selected, Ctrl+Backspace, "Move to Trash": a.txt goes to the Trash, the
#   other folder's file stays where it is (no .trashinfo names it), the
#   result alert names target.txt with "Changed since the scan: …", and the
#   scan (of a tracked folder) keeps every row it found;
# - FIFO: CSV exported onto a FIFO nobody reads waits, Cancel ends the job
#   (a second export then reaches a reader), and Ctrl+Q during a third
#   such wait ends the program within seconds; the next start shows its
#   window at once;
# - busy library: while another process holds a write transaction on the
#   library, the window shows at once with the busy strip, no temporary
#   library; once the writer lets go, a scan through the window lands in
#   the library and stays after Quit;
# - socket flood: 400 connections to app.socket with the descriptors
#   limited to 300: a second start still hands over;
# - no instance folder: a second start says Kelvane is already running
#   and ends, leaving the first alone; so does a second start with a
#   runtime folder of its own on the same library (a terminal without the
#   session's XDG_RUNTIME_DIR).
# `sqlite3 LIB 'PRAGMA integrity_check'` says ok after every path that
# writes. Screenshots in OUTPUT-DIR.
#
#   bash app/shell/tests/e2e/hostile_e2e_test.sh KELVANE-APP KELVANE OUTPUT-DIR
#
# Exits 77 (skipped) only when Xvfb, the X tools, python3 or sqlite3 are
# missing.
set -uo pipefail
source "$(dirname "$0")/e2e_helpers.sh"
e2e_begin "app kelvane out" "python3 sqlite3" "$@"

# In the window's own coordinates at its first size: a point in the name
# column of the table's rows (the first at 128, 22 apart), the export
# button's arrow and the export progress row's Cancel button.
name_x=300
row_at() { echo $((128 + 22 * $1)); }
export_arrow=(-265 36)
progress_cancel=(-40 -12)

integrity_ok() {
  local said
  said=$(sqlite3 "$library" 'PRAGMA integrity_check' 2>&1)
  [[ $said == ok ]] || fail "$1: integrity_check says: $said"
}

# Waits up to SECONDS for the process PID to end; whether it did.
ended_within() {
  wait_until "$2" process_gone "$1" || return 1
  wait "$1" 2>/dev/null
  return 0
}

# The alert that some items stayed where they were, once it shows.
bin_refusal() { xdotool search --onlyvisible --name "item couldn|items couldn" 2>/dev/null | head -1; }
bin_refusal_shown() { [[ -n $(bin_refusal) ]]; }

# Opens the export menu from the arrow and picks CSV… (its second item),
# then answers the save panel with PATH, replacing what is there.
export_csv_to() {
  open_popup click "$main" "${export_arrow[@]}" || { fail "$2: no export menu"; return 1; }
  xdotool key Down Down Return
  local panel
  panel=$(visible_window "Export as CSV")
  [[ -n $panel ]] || { fail "$2: no save panel"; return 1; }
  press "$panel" ctrl+a
  type_text "$panel" "$1"
  wait_screen_settled 10
  press "$panel" Return
  # The panel asks before it replaces the FIFO, in a box of the same
  # title (so two windows of that title show): Alt+Y answers it.
  wait_until 30 replace_asked || { fail "$2: no question before replacing"; return 1; }
  wait_screen_settled 10
  xdotool key --clearmodifiers alt+y
  wait_hidden "Export as CSV" || {
    shoot "hostile-${2//[^a-z]/-}-panel"
    fail "$2: the save panel stayed open"
    return 1
  }
}
replace_asked() { (($(visible_now "Export as CSV") >= 2)); }

# --- The Trash never leaves the scanned folder ----------------------------------
fresh_home bin
launch_extras_seen
gbin=$work/gbin
elsewhere=$work/elsewhere
mkdir -p "$gbin/sub" "$elsewhere"
printf 'a\n' >"$gbin/a.txt"
printf '13 bytes here' >"$gbin/sub/target.txt"
"$kelvane" scan "$gbin" >/dev/null 2>&1 || fail "bin: kelvane scan"
rows=$(newest_rows)
# After the scan, sub becomes a link to another folder with its own file.
printf 'thirty-four bytes of someone else!' >"$elsewhere/target.txt"
rm -r "$gbin/sub"
ln -s "$elsewhere" "$gbin/sub"
start_on_list "$(list_field id | head -1)"
start_app
main=$(visible_window gbin)
if [[ -z $main ]]; then
  fail "bin: the list's window didn't show"; cat "$home/app.log" >&2
else
  wait_screen_settled 30
  # Rows in path order: a.txt, sub, sub/target.txt.
  click "$main" "$name_x" "$(row_at 0)"
  xdotool keydown ctrl
  click "$main" "$name_x" "$(row_at 2)"
  xdotool keyup ctrl
  press "$main" ctrl+BackSpace
  question=$(visible_window "Move 2 items to the Trash\\?")
  if [[ -z $question ]]; then
    fail "bin: no question"
  else
    shoot hostile-bin-question
    press "$question" Return
    wait_log 30 "Changed since the scan: a folder on its path is a symbolic link" ||
      fail "bin: no alert named target.txt with its reason"
    [[ $(newest_rows) == "$rows" ]] || fail "bin: the scan has $(newest_rows) rows, not the $rows it found"
    wait_until 30 bin_refusal_shown || fail "bin: the result alert didn't show"
    wait_screen_settled 10
    shoot hostile-bin-refused
    [[ $(cat "$elsewhere/target.txt") == "thirty-four bytes of someone else!" ]] ||
      fail "bin: the other folder's target.txt was moved"
    grep -rl "target.txt" "$XDG_DATA_HOME/Trash/info" 2>/dev/null &&
      fail "bin: a .trashinfo names target.txt"
    [[ -f $XDG_DATA_HOME/Trash/files/a.txt && ! -e $gbin/a.txt ]] ||
      fail "bin: a.txt didn't go to the Trash"
    refusal=$(bin_refusal)
    [[ -n $refusal ]] && press "$refusal" Return
    wait_until 20 none_visible "An item couldn.t be moved to the Trash\\."
  fi
  quit_app bin "$main"
fi
integrity_ok bin

# --- An export onto a FIFO nobody reads --------------------------------------
fresh_home fifo
launch_extras_seen
mkdir -p "$work/fifo-tree"
for i in $(seq 26); do printf '%s\n' "$i" >"$work/fifo-tree/f$i.txt"; done
"$kelvane" scan "$work/fifo-tree" >/dev/null 2>&1 || fail "fifo: kelvane scan"
fifo=$work/pipe.csv
mkfifo "$fifo"
start_on_list "$(list_field id | head -1)"
start_app
main=$(visible_window fifo-tree)
if [[ -z $main ]]; then
  fail "fifo: the list's window didn't show"; cat "$home/app.log" >&2
else
  wait_screen_settled 30
  if export_csv_to "$fifo" "fifo"; then
    wait_screen_settled 10
    shoot hostile-fifo-waiting
    click "$main" "${progress_cancel[@]}"
    wait_job "Exporting CSV…" cancelled || fail "fifo: Cancel didn't end the export"
    wait_screen_settled 10
    shoot hostile-fifo-cancelled
    # Cancel freed the job: the next export reaches a reader.
    cat "$fifo" >"$work/read.csv" &
    reader=$!
    pids+=("$reader")
    export_csv_to "$fifo" "fifo, read" &&
      { ended_within "$reader" 60 || fail "fifo: the second export never reached its reader"; }
    wait_job "Exporting CSV…" finished || fail "fifo: the export to a reader didn't finish"
    expected=$(($(newest_rows) + 1))
    (($(wc -l <"$work/read.csv") == expected)) ||
      fail "fifo: the reader got $(wc -l <"$work/read.csv") lines, not $expected"
    [[ -p $fifo ]] || fail "fifo: the FIFO was replaced"
    # Quit while an export waits for a reader: the program ends all the same.
    export_csv_to "$fifo" "fifo, quit"
    wait_screen_settled 10
    press "$main" ctrl+q
    ended_within "$app_pid" 30 || fail "fifo: Ctrl+Q left the program running"
    kill -9 "$app_pid" 2>/dev/null
    started=$(date +%s)
    start_app
    main=$(visible_window fifo-tree)
    [[ -n $main ]] || fail "fifo: no window after the quit"
    (($(date +%s) - started < 15)) || fail "fifo: the next start waited $(($(date +%s) - started)) s"
    grep -q "already running" "$home/app.log" && fail "fifo: the next start found the old instance"
    if [[ -n $main ]]; then
      wait_screen_settled 30
      quit_app fifo-again "$main"
    fi
  fi
fi

# --- A library another process is writing -------------------------------------
fresh_home busy
launch_extras_seen
mkdir -p "$work/busy-tree" "$work/busy-later"
printf 'x\n' >"$work/busy-tree/x.txt"
printf 'y\n' >"$work/busy-later/y.txt"
"$kelvane" scan "$work/busy-tree" >/dev/null 2>&1 || fail "busy: kelvane scan"
release=$work/release-busy
python3 - "$library" "$release" <<'PY' &
import os, sqlite3, sys, time
library, release = sys.argv[1:]
db = sqlite3.connect(library, isolation_level=None)
db.execute("BEGIN IMMEDIATE")
db.execute("UPDATE list SET name = name")
open(release + ".held", "w").close()
while not os.path.exists(release):
    time.sleep(0.05)
db.execute("ROLLBACK")
PY
holder=$!
pids+=("$holder")
wait_file 30 "$release.held" || fail "busy: the writer didn't start"
started=$(date +%s)
start_app
main=$(visible_window Kelvane)
shown=$(($(date +%s) - started))
if [[ -z $main ]]; then
  fail "busy: no window"; cat "$home/app.log" >&2
else
  ((shown < 10)) || fail "busy: the window took $shown s to show"
  wait_log 30 "The library is busy: another Kelvane command is writing to it." ||
    fail "busy: the window doesn't say the library is busy"
  wait_screen_settled 30
  shoot hostile-busy
  grep -q "couldn.t be opened" "$home/app.log" && fail "busy: the library was called unavailable"
  touch "$release"
  ended_within "$holder" 30 || fail "busy: the writer didn't let go"
  wait_log 30 "The library opened." || fail "busy: the window didn't open the freed library"
  wait_screen_settled 30
  shoot hostile-busy-free
  lists_before=$(list_field id | wc -l)
  scan_with_button "$main" "$work/busy-later" || fail "busy: the scan through the window"
  [[ $(list_field id | wc -l) == $((lists_before + 1)) ]] ||
    fail "busy: the window's scan isn't in the library"
  quit_app busy "$main"
  [[ $(list_field id | wc -l) == $((lists_before + 1)) ]] || fail "busy: the scan went at Quit"
fi
integrity_ok busy

# --- A flood of connections to the instance's socket ---------------------------
fresh_home flood
launch_extras_seen
(ulimit -n 300; exec "$app" 2>>"$home/app.log") &
app_pid=$!
pids+=("$app_pid")
main=$(visible_window Kelvane)
if [[ -z $main ]]; then
  fail "flood: no window"; cat "$home/app.log" >&2
else
  flood=$work/flood
  python3 - "$XDG_RUNTIME_DIR/kelvane/app.socket" "$flood" <<'PY' &
import os, socket, sys, time
# 400 connections, each tried again while the socket's queue is full, for
# at most 5 s in all; held until the path says, then closed.
socket_path, flood = sys.argv[1:]
held = []
until = time.monotonic() + 5
for _ in range(400):
    while time.monotonic() < until:
        s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        s.setblocking(False)
        try:
            s.connect(socket_path)
            held.append(s)
            break
        except (BlockingIOError, ConnectionRefusedError, FileNotFoundError):
            s.close()
            time.sleep(0.005)
with open(flood + ".held", "w") as f:
    print(len(held), file=f)
while not os.path.exists(flood + ".release"):
    time.sleep(0.05)
for s in held:
    s.close()
PY
  flooder=$!
  pids+=("$flooder")
  wait_file 30 "$flood.held" || fail "flood: the connections weren't made"
  echo "flood: $(cat "$flood.held" 2>/dev/null) connections held" >&2
  # The server outlives the flood: still listening while it lasts.
  [[ -S $XDG_RUNTIME_DIR/kelvane/app.socket ]] || fail "flood: the socket file went during the flood"
  touch "$flood.release"
  ended_within "$flooder" 30
  [[ -S $XDG_RUNTIME_DIR/kelvane/app.socket ]] || fail "flood: the socket file went"
  "$app" >/dev/null 2>"$work/second.log"
  code=$?
  [[ $code == 0 ]] || fail "flood: a second start ended with $code: $(cat "$work/second.log")"
  shoot hostile-flood
  quit_app flood "$main"
fi

# --- No usable instance folder -------------------------------------------------
fresh_home noinstance
launch_extras_seen
# The instance folder's place is taken by a file.
printf 'not a folder' >"$XDG_RUNTIME_DIR/kelvane"
start_app
main=$(visible_window Kelvane)
if [[ -z $main ]]; then
  fail "no instance folder: no window"; cat "$home/app.log" >&2
else
  timeout 30 "$app" >/dev/null 2>"$work/second.log"
  code=$?
  [[ $code == 1 ]] || fail "no instance folder: a second start ended with $code"
  grep -q "Kelvane is already running" "$work/second.log" ||
    fail "no instance folder: the second start said: $(cat "$work/second.log")"
  kill -0 "$app_pid" 2>/dev/null || fail "no instance folder: the first instance ended"
  [[ $(visible_now Kelvane) == 1 ]] || fail "no instance folder: $(visible_now Kelvane) windows"
  quit_app noinstance "$main"
fi

# --- Two runtime folders, one library ------------------------------------------
fresh_home tworuntimes
launch_extras_seen
start_app
main=$(visible_window Kelvane)
if [[ -z $main ]]; then
  fail "two runtime folders: no window"; cat "$home/app.log" >&2
else
  other_runtime=$home/other-runtime
  mkdir -m 0700 -p "$other_runtime"
  XDG_RUNTIME_DIR=$other_runtime timeout 30 "$app" >/dev/null 2>"$work/second.log"
  code=$?
  [[ $code == 1 ]] || fail "two runtime folders: a second start ended with $code"
  grep -q "Kelvane is already running" "$work/second.log" ||
    fail "two runtime folders: the second start said: $(cat "$work/second.log")"
  kill -0 "$app_pid" 2>/dev/null || fail "two runtime folders: the first instance ended"
  [[ $(visible_now Kelvane) == 1 ]] || fail "two runtime folders: $(visible_now Kelvane) windows"
  quit_app tworuntimes "$main"
fi

((failures == 0)) && echo "hostile e2e passed; screenshots in $out"
exit $((failures > 0))
