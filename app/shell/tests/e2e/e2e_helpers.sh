# shellcheck shell=bash disable=SC2034,SC2154
# (Variables are shared with the sourcing script: e2e_begin names app,
# kelvane and out, fresh_home library; the script names main and row_x.)

# The end-to-end scripts' shared part, sourced by each first thing: the
# move under a virtual X display (Xvfb, 1400 × 900 × 24, no window manager;
# the sourcing script runs again inside it and exits 77 when Xvfb can't
# start), the leak checker's suppressions, and the helpers that act as a
# user and look at the effects. A script then calls e2e_begin with its
# arguments.
#
# Paths run side by side (ctest -j N): each has its own display (xvfb-run
# -a), its own homes (so its own runtime folder, single-instance socket and
# no session bus) and its own temporary folder, removed when it ends,
# however it ends. With KEL_E2E_TIME_LIMIT (seconds) a path that hangs is
# stopped then, and cleans up, before ctest would kill it outright.
#
# A desktop session has a UTF-8 locale, and a path is one: without it (a
# package builder's chroot has none but C) Qt writes a window's WM_NAME as
# STRING holding UTF-8 bytes, and xdotool matches no title with “quotes”
# or … in it.
export LC_ALL=C.UTF-8
if [[ ${KEL_E2E_INNER:-} != 1 ]]; then
  for tool in xvfb-run xdotool import xprop xwininfo timeout; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
  done
  # Everything written to a temporary folder inside (the homes, xvfb-run's
  # cookie, the program's own temporary files) lands here.
  scratch=$(mktemp -d "${TMPDIR:-/tmp}/kel-e2e-XXXXXX")
  trap 'rm -rf "$scratch"' EXIT
  trap 'exit 143' TERM INT HUP
  # -noreset: by default the server resets when its last client leaves,
  # and a program started again at that moment finds no display.
  # -ardelay: a key typed on a loaded machine may be held down past the
  # usual half second, and must not repeat ("/ttttmp").
  TMPDIR=$scratch KEL_E2E_INNER=1 KEL_E2E_MARKER=$scratch/started \
    timeout -k 20 "${KEL_E2E_TIME_LIMIT:-0}" \
    xvfb-run -a -s "-screen 0 1400x900x24 -nolisten tcp -noreset -ardelay 60000" bash "$0" "$@"
  code=$?
  if [[ ! -e $scratch/started ]]; then
    echo "SKIP: Xvfb couldn't start (xvfb-run exited $code)"
    exit 77
  fi
  ((code == 124)) && echo "FAIL: stopped after ${KEL_E2E_TIME_LIMIT:-0} s" >&2
  exit $code
fi
touch "$KEL_E2E_MARKER"
# Under the leak checker, the repository's suppressions and the display
# libraries' own (the lsan.supp beside this file, which scripts of other
# folders source too); the options given otherwise stay.
helpers_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
merged=${TMPDIR:-/tmp}/kel-e2e-lsan-$$.supp
given=$(sed -n 's/.*\(^\|:\)suppressions=\([^:]*\).*/\2/p' <<<"${LSAN_OPTIONS:-}")
cat ${given:+"$given"} "$helpers_dir/lsan.supp" >"$merged"
rest=$(sed 's/\(^\|:\)suppressions=[^:]*//; s/^://' <<<"${LSAN_OPTIONS:-}")
export LSAN_OPTIONS=suppressions=$merged${rest:+:$rest}
# Qt must choose X11 here, and no session bus of the user's is reached.
unset WAYLAND_DISPLAY QT_QPA_PLATFORM DBUS_SESSION_BUS_ADDRESS

# Names the script's arguments, makes its output folder, moves into the
# path's temporary folder and skips the script (exit 77) when a program it
# needs is missing. NAMES are the
# variables the arguments go into, in order, one of them `out` (the
# output folder); a name ending in "?" may be left out (it is then empty).
# e2e_begin "NAME..." "PROGRAM..." "$@"
e2e_begin() {
  local names tools name
  read -ra names <<<"$1"
  read -ra tools <<<"$2"
  shift 2
  for name in "${names[@]}"; do
    if [[ $name == *'?' ]]; then
      printf -v "${name%'?'}" '%s' "${1:-}"
    elif (($# == 0)); then
      echo "usage: $0 ${names[*]^^}" >&2
      exit 2
    else
      printf -v "$name" '%s' "$1"
    fi
    (($# > 0)) && shift
  done
  # The path runs in its own folder, so nothing lands where it was started.
  for name in app kelvane out build; do
    [[ -n ${!name:-} && ${!name} != /* ]] && printf -v "$name" '%s' "$PWD/${!name}"
  done
  cd "$work" || exit 1
  # This run's screenshots only.
  mkdir -p "$out"
  rm -f "$out"/e2e-*.png
  for name in "${tools[@]}"; do
    command -v "$name" >/dev/null || { echo "SKIP: $name is not installed"; exit 77; }
  done
  # No path opens a real program.
  fake_xdg_open
}

# The developers' tool NAME (kelprobe, kelfixture) of the build folder
# $build; says so and fails when it isn't built.
build_tool() {
  local tool=${build:-}/tools/$1/$1
  [[ -x $tool ]] || { echo "FAIL: no $1 in the build folder \"${build:-}\"" >&2; return 1; }
  printf '%s\n' "$tool"
}

failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
work=$(mktemp -d "${TMPDIR:-/tmp}/kel-e2e-XXXXXX")
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill -9 "$pid" 2>/dev/null; done
  # A failed path shows what the program said, since its home goes with it.
  if ((failures > 0)); then
    local log
    for log in "$work"/*/app.log; do
      [[ -s $log ]] || continue
      echo "--- the last lines of $(basename "$(dirname "$log")")/app.log:" >&2
      tail -40 "$log" >&2
    done
  fi
  rm -rf "$work" "$merged"
}
trap cleanup EXIT
trap 'exit 143' TERM INT HUP

# Runs COMMAND every 0.1 s until it succeeds, for up to SECONDS; whether it
# did. Every wait of a path is one of these: it lasts as long as its
# condition takes to hold, so its limit only bounds a failure and is
# generous (a sanitized build on a loaded machine is slow).
# wait_until SECONDS COMMAND [ARG...]
wait_until() {
  local deadline=$((SECONDS + $1))
  shift
  until "$@"; do
    ((SECONDS < deadline)) || return 1
    sleep 0.1
  done
}

# Waits up to SECONDS until the file PATH exists; whether it does.
# wait_file SECONDS PATH
wait_file() { wait_until "$1" test -e "$2"; }

# Test gates (model/TestGate.h): a long job of the program started with
# KEL_TEST_GATE_<NAME>=FOLDER waits at its gate until the path opens it, so
# the path acts while the job runs whatever the machine's speed.
# gate_folder NAME: makes the gate's folder, $work/gate-NAME, and prints it.
gate_folder() { mkdir -p "$work/gate-$1" && printf '%s\n' "$work/gate-$1"; }
# gate_reached FOLDER N: waits up to 60 s until the job's Nth pass waits there.
gate_reached() { wait_file 60 "$1/reached-$2"; }
# gate_open FOLDER N: lets the Nth pass go on.
gate_open() { touch "$1/open-$2"; }

# A fresh home for one path.
fresh_home() {
  home=$work/$1
  mkdir -p "$home/data" "$home/config" "$home/cache" "$home/runtime"
  chmod 700 "$home/runtime"
  export HOME=$home XDG_DATA_HOME=$home/data XDG_CONFIG_HOME=$home/config
  export XDG_CACHE_HOME=$home/cache XDG_RUNTIME_DIR=$home/runtime
  library=$XDG_DATA_HOME/Kelvane/Library.sqlite
}

# Marks the intro tour and What's New as seen in the fresh home, so a path
# that is not about them meets the main window alone (they open by
# themselves 0.6 s after a first start).
launch_extras_seen() {
  mkdir -p "$XDG_CONFIG_HOME/Kelvane"
  printf '{"IntroShownVersion": "4", "KelWhatsNewShownVersion": "4.0"}\n' \
    >"$XDG_CONFIG_HOME/Kelvane/preferences.json"
}

# Sets one string preference in the fresh home before the program starts.
# set_preference KEY VALUE
set_preference() {
  python3 - "$XDG_CONFIG_HOME/Kelvane/preferences.json" "$1" "$2" <<'PY'
import json, sys
path, key, value = sys.argv[1:]
try:
    prefs = json.load(open(path))
except FileNotFoundError:
    prefs = {}
prefs[key] = value
json.dump(prefs, open(path, "w"))
PY
}

# Sets one preference of any JSON type (true, 3, "text") in the fresh home
# before the program starts.
# set_json_preference KEY JSON
set_json_preference() {
  python3 - "$XDG_CONFIG_HOME/Kelvane/preferences.json" "$1" "$2" <<'PY'
import json, sys
path, key, value = sys.argv[1:]
try:
    prefs = json.load(open(path))
except FileNotFoundError:
    prefs = {}
prefs[key] = json.loads(value)
json.dump(prefs, open(path, "w"))
PY
}

# Puts a fake xdg-open first on PATH: it records each argument it is given,
# one a line, in $opened, and opens nothing. Every path has it (e2e_begin).
fake_xdg_open() {
  opened=$work/opened.txt
  mkdir -p "$work/bin"
  printf '#!/bin/sh\nprintf "%%s\\n" "$1" >>"%s"\n' "$opened" >"$work/bin/xdg-open"
  chmod +x "$work/bin/xdg-open"
  [[ :$PATH: == *":$work/bin:"* ]] || export PATH=$work/bin:$PATH
}

# Starts the program in the background: $app_pid, its standard error in
# $home/app.log.
start_app() {
  "$app" "$@" 2>>"$home/app.log" &
  app_pid=$!
  pids+=("$app_pid")
}

# Window titles: the desktop shows each of the program's windows with
# " — Kelvane" after its own title (_NET_WM_NAME, which getwindowname
# reads), while xdotool's search reads the title alone (WM_NAME); either
# form is taken.
title_pattern() { printf '^(%s)( — Kelvane)?$' "$1"; }

# The id of the visible window titled exactly $1 (a regular expression),
# waiting up to $2 s (60); empty when none showed. Searched again and again
# rather than with xdotool's --sync, which gives up at once on an X error
# from a window (a menu) that closed while it looked.
visible_window() {
  local end=$((SECONDS + ${2:-60})) found
  while :; do
    found=$(xdotool search --onlyvisible --name "$(title_pattern "$1")" 2>/dev/null | head -1)
    [[ -n $found || $SECONDS -ge $end ]] && break
    sleep 0.1
  done
  [[ -n $found ]] && printf '%s\n' "$found"
  return 0
}

# Visible windows titled exactly $1 right now.
visible_now() { xdotool search --onlyvisible --name "$(title_pattern "$1")" 2>/dev/null | wc -l; }
none_visible() { [[ $(visible_now "$1") == 0 ]]; }
# Whether the window with the id $1 is on screen, or no longer.
# (No pipe into grep -q: under pipefail the writer's SIGPIPE would fail it.)
window_shown() { grep -qx "$1" <<<"$(xdotool search --onlyvisible --name '' 2>/dev/null)"; }
window_unmapped() { ! window_shown "$1"; }

# Waits up to $2 s (30) until no window titled exactly $1 is visible;
# whether none is.
wait_hidden() { wait_until "${2:-30}" none_visible "$1"; }

# The program's menus, popups, tool tips and completion lists on screen
# right now: the windows on the screen that bypass the window manager
# (override-redirect; neither their titles nor their window types tell
# them apart, a menu carrying the program's title).
popups_now() {
  local id info count=0
  for id in $(xwininfo -root -children 2>/dev/null | awk '/^ +0x/ { print $1 }'); do
    info=$(xwininfo -id "$id" 2>/dev/null)
    [[ $info == *"Map State: IsViewable"* && $info == *"Override Redirect State: yes"* ]] &&
      count=$((count + 1))
  done
  echo "$count"
}
popup_shown() { (($(popups_now) > 0)); }
no_popup() { (($(popups_now) == 0)); }

# Does COMMAND (a click or a key chord that opens a menu), then waits up to
# 20 s until the menu is on screen, and until it has painted (up to 5 s: a
# spinner may keep the screen from settling), by when it holds the keyboard
# too; whether it showed.
# open_popup COMMAND [ARG...]
open_popup() {
  "$@"
  wait_until 20 popup_shown || return 1
  wait_screen_settled 5
  return 0
}

# Whether the window with the id $1 has the keyboard.
focus_is() { [[ $(xdotool getwindowfocus 2>/dev/null) == "$1" ]]; }

# Types a key chord into a window once it has the focus.
press() {
  xdotool windowfocus --sync "$1" 2>/dev/null
  xdotool key --clearmodifiers "$2"
}

# Waits up to $2 s (60: a sanitized build checks for leaks as it ends) for
# a child process to end: its exit code in $exit_code, or "running". (Not in
# a subshell: only this shell can wait for its child.)
wait_exit() {
  local pid=$1
  exit_code=running
  if wait_until "${2:-60}" process_gone "$pid"; then
    wait "$pid"
    exit_code=$?
  fi
}
process_gone() { ! kill -0 "$1" 2>/dev/null; }

shoot() { import -window root "$out/e2e-$1.png" 2>/dev/null || fail "screenshot $1"; }

# A checksum of what the screen shows now.
screen_sum() { import -window root rgb:- 2>/dev/null | md5sum | cut -d' ' -f1; }

# Waits up to SECONDS until the screen has changed from the checksum BEFORE
# (when one is given) and then shows the same thing on two looks 0.3 s
# apart: the program has painted what the last input asked for. Whether it
# settled.
# wait_screen_settled SECONDS [BEFORE]
wait_screen_settled() {
  local before=${2:-} last now
  last=$(screen_sum)
  for _ in $(seq $(($1 * 10 / 3))); do
    sleep 0.3
    now=$(screen_sum)
    [[ $now == "$last" && $now != "$before" ]] && return 0
    last=$now
  done
  return 1
}

# Quits with Ctrl+Q in the window $2, or else the one titled "Kelvane"
# (an open list titles the window with its own name).
quit_app() {
  local window=${2:-}
  [[ -n $window ]] || window=$(visible_window Kelvane)
  [[ -n $window ]] || { fail "$1: no window to quit from"; return; }
  press "$window" ctrl+q
  wait_exit "$app_pid"
  if [[ $exit_code != 0 ]]; then
    fail "$1: Ctrl+Q ended with $exit_code"
    tail -20 "$home/app.log" >&2
    [[ -n ${KEL_E2E_KEEP_LOG:-} ]] && cp "$home/app.log" "$KEL_E2E_KEEP_LOG"
    # Its window would be taken for the next path's.
    kill -9 "$app_pid" 2>/dev/null
    wait "$app_pid" 2>/dev/null
  fi
}

# Clicks a window at a point inside it; a negative x or y counts from its
# right or bottom edge (the status bar and the toolbar's right end move
# with the window's size, its left end doesn't).
click() {
  local window=$1 x=$2 y=$3 width height
  read -r width height < <(xdotool getwindowgeometry "$window" |
                             sed -n 's/.*Geometry: \([0-9]*\)x\([0-9]*\).*/\1 \2/p')
  ((x < 0)) && x=$((width + x))
  ((y < 0)) && y=$((height + y))
  pointer_to "$window" "$x" "$y" && xdotool click 1
}

# Moves the pointer to the point X Y of the window W and waits until it is
# there. xdotool's --sync waits for the pointer to leave the point it was
# on, for up to 15 s: a move onto the point it already rests on (a second
# click on the same row) would wait all of that, so the pointer steps a
# pixel aside first. The steps go down one connection, in order.
# pointer_to W X Y
pointer_to() {
  local aside=$(($2 > 0 ? $2 - 1 : $2 + 1))
  xdotool mousemove --window "$1" "$aside" "$3" mousemove --sync --window "$1" "$2" "$3"
}
# right_click W X Y; double_click W X Y
right_click() { pointer_to "$@" && xdotool click 3; }
double_click() { pointer_to "$@" && xdotool click --repeat 2 --delay 80 1; }

# Types text into a window once it has the focus, as a keyboard would.
# A character without a key of its own (beyond printable ASCII) goes
# through a spare key that xdotool binds to it and unbinds right after the
# press; the program reads the binding from the display when it sees the
# change, so such a character is typed alone and slowly, or a busy program
# reads the binding after it is gone and drops the character.
type_text() {
  local LC_ALL=C.UTF-8 rest=$2 run ascii='^([ -~]+)'
  xdotool windowfocus --sync "$1" 2>/dev/null
  while [[ -n $rest ]]; do
    if [[ $rest =~ $ascii ]]; then
      run=${BASH_REMATCH[1]}
      xdotool type --delay 15 "$run"
    else
      run=${rest:0:1}
      xdotool type --delay 600 "$run"
    fi
    rest=${rest:${#run}}
  done
}

# The value of one field of every list in `kelvane lists --json`, one per
# line, newest list first.
list_field() {
  "$kelvane" lists --json 2>/dev/null | python3 -c '
import json, sys
for entry in json.load(sys.stdin):
    print(entry[sys.argv[1]])' "$1"
}

# Types PATH into the open file panel titled TITLE and accepts it.
# choose_in_panel TITLE PATH
choose_in_panel() {
  local panel
  panel=$(visible_window "$1")
  [[ -n $panel ]] || { fail "no open panel titled \"$1\""; return 1; }
  press "$panel" ctrl+a
  type_text "$panel" "$2"
  # The name field's list of completions, shown once the panel has read the
  # folder, takes a Return of its own: the panel settles first, and Return
  # goes again while the panel stays.
  wait_screen_settled 10
  for _ in 1 2 3; do
    press "$panel" Return
    wait_hidden "$1" 5 && return 0
  done
  fail "the open panel stayed open"
  return 1
}

# Waits up to SECONDS for every list to be done scanning; with "any", an
# empty library counts as done.
# wait_scans_end SECONDS [any]
wait_scans_end() { wait_until "$1" scans_done "${2:-}"; }
scans_done() {
  local states
  states=$(list_field state)
  [[ -n $states || $1 == any ]] && ! grep -q scanning <<<"$states"
}

# Waits up to SECONDS until some list of `kelvane lists --json` has FIELD
# equal to VALUE; whether one has.
# wait_list_row SECONDS FIELD VALUE
wait_list_row() { wait_until "$1" list_has "$2" "$3"; }
list_has() { grep -qxF -- "$2" <<<"$(list_field "$1")"; }

# The preference $1 of the fresh home as JSON, "null" when absent ("data"
# values are stored base64-encoded and hold JSON here).
pref() {
  python3 - "$XDG_CONFIG_HOME/Kelvane/preferences.json" "$1" <<'PY'
import base64, json, sys
try:
    value = json.load(open(sys.argv[1])).get(sys.argv[2])
except FileNotFoundError:
    value = None
if isinstance(value, dict) and "$data" in value:
    value = json.loads(base64.b64decode(value["$data"]))
print(json.dumps(value))
PY
}

# Waits up to 20 s until the preference $1 passes the Python test $2 on its
# value (None when absent); whether it did.
wait_pref() { wait_until 20 pref_passes "$1" "$2"; }
pref_passes() {
  pref "$1" | python3 -c '
import json, sys
value = json.load(sys.stdin)
sys.exit(0 if eval(sys.argv[1]) else 1)' "$2" 2>/dev/null
}

# Writes the fresh home's preferences so the window starts on list $1 in the
# list layout, with the intro tour and What's New seen.
# start_on_list LIST-ID
start_on_list() {
  mkdir -p "$XDG_CONFIG_HOME/Kelvane"
  python3 - "$1" >"$XDG_CONFIG_HOME/Kelvane/preferences.json" <<'PY'
import base64, json, sys
session = {"listID": int(sys.argv[1]), "layout": "list", "sort": [], "foldersFirst": False,
           "search": ""}
print(json.dumps({"IntroShownVersion": "4", "KelWhatsNewShownVersion": "4.0",
                  "LastSession": {"$data": base64.b64encode(json.dumps(session).encode()).decode()}}))
PY
}

# Scans FOLDER through the Scan button of the main window WINDOW (its face
# at 40, 36 in the window's first size) and its open panel, and waits up
# to 30 s for the scan to end; whether it did.
# scan_with_button WINDOW FOLDER
scan_with_button() {
  click "$1" 40 36
  choose_in_panel "Choose folders or files to list\\." "$2" || return 1
  wait_scans_end 30 || { fail "the scan of $2 didn't end"; return 1; }
}

# Fills FOLDER with 5 folders of 1,000 empty files: a tree whose scan lasts
# long enough for a path to act while it runs (held at a test gate).
# make_big_tree FOLDER
make_big_tree() {
  local d
  for d in $(seq 5); do
    mkdir -p "$1/$d"
    seq -f "$1/$d/f%g" 1000 | xargs touch
  done
}

# Whether the library holds N lists.
list_count_is() { [[ $(list_field id | wc -l) == "$1" ]]; }

# The rows of the newest list, as `kelvane lists` counts them.
newest_rows() { list_field rows | head -1; }

# Waits up to 30 s until the newest list has N rows; whether it has.
# wait_rows N
wait_rows() { wait_until 30 newest_rows_are "$1"; }
newest_rows_are() { [[ $(newest_rows) == "$1" ]]; }

# Waits up to SECONDS until the program's log (its standard error) holds
# TEXT; whether it does. Alerts are logged as they are shown.
# wait_log SECONDS TEXT
wait_log() { wait_until "$1" grep -qF "$2" "$home/app.log"; }

# Waits up to 120 s until the program has logged the end of its export,
# copy or print job titled TITLE ("Exporting CSV…", "Copying…") as END
# (finished, cancelled, failed), N times in all (1).
# wait_job TITLE END [N]
wait_job() { wait_until 120 job_ended "$@"; }
job_ended() { (($(grep -cF "kelvane[export] $1 $2" "$home/app.log") >= ${3:-1})); }

# The open list's scope in the saved session ("None" at the whole list).
session_scope() {
  python3 - "$XDG_CONFIG_HOME/Kelvane/preferences.json" <<'PY'
import base64, json, sys
value = json.load(open(sys.argv[1])).get("LastSession")
if isinstance(value, dict) and "$data" in value:
    value = json.loads(base64.b64decode(value["$data"]))
print((value or {}).get("scope"))
PY
}

# Waits up to 20 s until the session's scope is no longer $1; whether it
# changed.
wait_scope_change() { wait_until 20 scope_is_not "$1"; }
scope_is_not() { [[ $(session_scope) != "$1" ]]; }

# The id of the folder row of PATH in list LIST, from the library.
# folder_id LIST PATH
folder_id() {
  python3 - "$library" "$1" "$2" <<'PY'
import sqlite3, sys
db = sqlite3.connect("file:%s?mode=ro" % sys.argv[1], uri=True)
row = db.execute("SELECT id FROM folder WHERE list_id = ? AND path = ?",
                 (int(sys.argv[2]), sys.argv[3])).fetchone()
print(row[0] if row else "")
PY
}

# Like start_on_list, with the list scoped to folder FOLDER-ID.
# start_on_scoped_list LIST-ID FOLDER-ID
start_on_scoped_list() {
  mkdir -p "$XDG_CONFIG_HOME/Kelvane"
  python3 - "$1" "$2" >"$XDG_CONFIG_HOME/Kelvane/preferences.json" <<'PY'
import base64, json, sys
session = {"listID": int(sys.argv[1]), "layout": "list", "sort": [], "foldersFirst": False,
           "search": "", "scope": int(sys.argv[2])}
print(json.dumps({"IntroShownVersion": "4", "KelWhatsNewShownVersion": "4.0",
                  "LastSession": {"$data": base64.b64encode(json.dumps(session).encode()).decode()}}))
PY
}

# FIELD of the tracked folder named NAME whose path ends in SUFFIX, from
# `kelvane history --json`; empty when there is none.
# folder_field NAME SUFFIX FIELD
folder_field() {
  "$kelvane" history --json 2>/dev/null | python3 -c '
import json, sys
name, suffix, field = sys.argv[1:]
for folder in json.load(sys.stdin):
    if folder["name"] == name and folder["path"].endswith(suffix):
        print(folder[field])' "$1" "$2" "$3"
}

# Waits up to 20 s until folder_field NAME SUFFIX FIELD prints VALUE.
# wait_folder NAME SUFFIX FIELD VALUE
wait_folder() { wait_until 20 folder_field_is "$@"; }
folder_field_is() { [[ $(folder_field "$1" "$2" "$3") == "$4" ]]; }

# Opens the context menu of the sidebar row at Y (x $row_x of the main
# window $main) and picks its item after DOWN presses (then the keys in the
# rest of the arguments, if any).
# row_menu Y DOWN [KEY...]
row_menu() {
  local y=$1 downs=$2
  shift 2
  open_popup right_click "$main" "$row_x" "$y" ||
    { fail "no menu on the sidebar row at $y"; return 1; }
  for _ in $(seq "$downs"); do xdotool key Down; done
  # A key that opens a submenu: it is on screen before the next key.
  for key in "$@"; do
    before=$(popups_now)
    xdotool key "$key"
    [[ $key == Right ]] && wait_until 20 test_popups_above "$before"
  done
  xdotool key Return
  wait_until 20 no_popup
}
test_popups_above() { (($(popups_now) > $1)); }

# Presses the first (destructive) button of the alert titled TITLE, whose
# default and focus are Cancel: Shift+Tab, then Space.
confirm_destructive() {
  local alert
  alert=$(visible_window "$1")
  [[ -n $alert ]] || { fail "no alert titled \"$1\""; return 1; }
  press "$alert" shift+Tab
  xdotool key space
  wait_hidden "$1" || { fail "the alert \"$1\" stayed open"; return 1; }
}

# Accepts PATH in the open panel that has the keyboard focus, one whose
# title isn't known beforehand (the access panel a folder scanned outside
# the window asks through); whether it closed.
choose_in_focused_panel() {
  local panel name
  wait_until 30 panel_focused
  panel=$(xdotool getwindowfocus 2>/dev/null)
  name=$(xdotool getwindowname "$panel" 2>/dev/null)
  name=${name% — Kelvane}
  [[ -n $panel && $panel != "${main:-}" && -n $name ]] || { fail "no open panel has the focus"; return 1; }
  # shellcheck disable=SC2001
  name=$(sed 's/[][\\.*^$?+(){}|]/\\&/g' <<<"$name")
  choose_in_panel "$name" "$1"
}

# A window other than the main one has the keyboard, and a title.
panel_focused() {
  local focus
  focus=$(xdotool getwindowfocus 2>/dev/null)
  [[ -n $focus && $focus != "${main:-}" && -n $(xdotool getwindowname "$focus" 2>/dev/null) ]]
}

# Prints from the window WINDOW as a user without a printer does: Ctrl+P,
# a screenshot SHOT of the print dialog, Return (which prints to a PDF
# file), then up to SECONDS until the PDF is whole. The PDF written since,
# in $HOME or one of the FOLDERs, goes in $printed; whether there is one.
# print_to_pdf WINDOW SHOT SECONDS FOLDER...
print_to_pdf() {
  local window=$1 shot=$2 seconds=$3 dialog
  shift 3
  printed=
  touch "$work/before-print"
  press "$window" ctrl+p
  dialog=$(visible_window "Print")
  [[ -n $dialog ]] || { fail "print: no print dialog"; return 1; }
  wait_screen_settled 10
  shoot "$shot"
  press "$dialog" Return
  print_folders=("$HOME" "$@")
  wait_until "$seconds" pdf_written
  printed=$(newest_pdf)
  [[ -n $printed ]] || { fail "print: no PDF file"; return 1; }
}
newest_pdf() {
  find "${print_folders[@]}" -maxdepth 1 -name '*.pdf' -newer "$work/before-print" 2>/dev/null | head -1
}
# A PDF printed since, whole: its last bytes are the end-of-file mark.
pdf_written() {
  local file
  file=$(newest_pdf)
  [[ -n $file && $(tail -c 32 "$file") == *%%EOF* ]]
}
