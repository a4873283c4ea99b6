# The end-to-end scripts' shared part, sourced by each first thing: the
# move under a virtual X display (Xvfb, 1400 × 900 × 24, no window manager;
# the sourcing script runs again inside it and exits 77 when Xvfb can't
# start), the leak checker's suppressions, and the helpers that act as a
# user and look at the effects. A script then calls e2e_begin with its
# arguments.
if [[ ${KEL_E2E_INNER:-} != 1 ]]; then
  for tool in xvfb-run xdotool import xprop; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
  done
  marker=$(mktemp "${TMPDIR:-/tmp}/kel-e2e-XXXXXX")
  rm -f "$marker"
  KEL_E2E_INNER=1 KEL_E2E_MARKER=$marker \
    xvfb-run -a -s "-screen 0 1400x900x24 -nolisten tcp" bash "$0" "$@"
  code=$?
  if [[ ! -e $marker ]]; then
    echo "SKIP: Xvfb couldn't start (xvfb-run exited $code)"
    exit 77
  fi
  rm -f "$marker"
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

# Names the script's arguments, makes its output folder and skips the
# script (exit 77) when a program it needs is missing. NAMES are the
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
  mkdir -p "$out"
  for name in "${tools[@]}"; do
    command -v "$name" >/dev/null || { echo "SKIP: $name is not installed"; exit 77; }
  done
}

failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
work=$(mktemp -d "${TMPDIR:-/tmp}/kel-e2e-XXXXXX")
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill -9 "$pid" 2>/dev/null; done
  rm -rf "$work" "$merged"
}
trap cleanup EXIT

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
# one a line, in $opened, and opens nothing.
fake_xdg_open() {
  opened=$work/opened.txt
  mkdir -p "$work/bin"
  printf '#!/bin/sh\nprintf "%%s\\n" "$1" >>"%s"\n' "$opened" >"$work/bin/xdg-open"
  chmod +x "$work/bin/xdg-open"
  export PATH=$work/bin:$PATH
}

# Starts the program in the background: $app_pid, its standard error in
# $home/app.log.
start_app() {
  "$app" "$@" 2>>"$home/app.log" &
  app_pid=$!
  pids+=("$app_pid")
}

# The id of the visible window titled exactly $1, waiting up to 20 s;
# empty when none showed.
visible_window() {
  timeout 20 xdotool search --sync --onlyvisible --name "^$1\$" 2>/dev/null | head -1
}

# Visible windows titled exactly $1 right now.
visible_now() { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | wc -l; }

# Waits up to 10 s until no window titled exactly $1 is visible; whether
# none is.
wait_hidden() {
  for _ in $(seq 100); do
    [[ $(visible_now "$1") == 0 ]] && return 0
    sleep 0.1
  done
  return 1
}

# Types a key chord into a window once it has the focus.
press() {
  xdotool windowfocus --sync "$1" 2>/dev/null
  xdotool key --clearmodifiers "$2"
}

# Waits up to 10 s for a child process to end: its exit code in $exit_code,
# or "running". (Not in a subshell: only this shell can wait for its child.)
wait_exit() {
  local pid=$1
  exit_code=running
  for _ in $(seq 100); do
    if ! kill -0 "$pid" 2>/dev/null; then
      wait "$pid"
      exit_code=$?
      return
    fi
    sleep 0.1
  done
}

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
  xdotool mousemove --sync --window "$window" "$x" "$y" click 1
}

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
  press "$panel" Return
  # Return may first take the completer's suggestion.
  sleep 0.5
  [[ $(visible_now "$1") == 0 ]] || press "$panel" Return
  wait_hidden "$1" || { fail "the open panel stayed open"; return 1; }
}

# Waits up to SECONDS for every list to be done scanning; with "any", an
# empty library counts as done.
# wait_scans_end SECONDS [any]
wait_scans_end() {
  local states
  for _ in $(seq $(($1 * 10))); do
    states=$(list_field state)
    [[ -n $states || ${2:-} == any ]] && ! grep -q scanning <<<"$states" && return 0
    sleep 0.1
  done
  return 1
}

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

# Waits up to 5 s until the preference $1 passes the Python test $2 on its
# value (None when absent); whether it did.
wait_pref() {
  for _ in $(seq 50); do
    pref "$1" | python3 -c '
import json, sys
value = json.load(sys.stdin)
sys.exit(0 if eval(sys.argv[1]) else 1)' "$2" 2>/dev/null && return 0
    sleep 0.1
  done
  return 1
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

# The rows of the newest list, as `kelvane lists` counts them.
newest_rows() { list_field rows | head -1; }

# Waits up to 10 s until the newest list has N rows; whether it has.
# wait_rows N
wait_rows() {
  for _ in $(seq 100); do
    [[ $(newest_rows) == "$1" ]] && return 0
    sleep 0.1
  done
  return 1
}

# Waits up to SECONDS until the program's log (its standard error) holds
# TEXT; whether it does. Alerts are logged as they are shown.
# wait_log SECONDS TEXT
wait_log() {
  for _ in $(seq $(($1 * 10))); do
    grep -qF "$2" "$home/app.log" && return 0
    sleep 0.1
  done
  return 1
}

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

# Waits up to 5 s until the session's scope is no longer $1; whether it
# changed.
wait_scope_change() {
  local before=$1
  for _ in $(seq 50); do
    now=$(session_scope)
    [[ $now != "$before" ]] && return 0
    sleep 0.1
  done
  return 1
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

# Waits up to 5 s until folder_field NAME SUFFIX FIELD prints VALUE.
# wait_folder NAME SUFFIX FIELD VALUE
wait_folder() {
  for _ in $(seq 50); do
    [[ $(folder_field "$1" "$2" "$3") == "$4" ]] && return 0
    sleep 0.1
  done
  return 1
}

# Opens the context menu of the sidebar row at Y (x $row_x of the main
# window $main) and picks its item after DOWN presses (then the keys in the
# rest of the arguments, if any).
# row_menu Y DOWN [KEY...]
row_menu() {
  local y=$1 downs=$2
  shift 2
  xdotool mousemove --sync --window "$main" "$row_x" "$y" click 3
  sleep 0.7
  for _ in $(seq "$downs"); do xdotool key Down; done
  for key in "$@"; do xdotool key "$key"; sleep 0.3; done
  xdotool key Return
  sleep 0.7
}

# Presses the first (destructive) button of the alert titled TITLE, whose
# default and focus are Cancel: Shift+Tab, then Space.
confirm_destructive() {
  local alert
  alert=$(visible_window "$1")
  [[ -n $alert ]] || { fail "no alert titled \"$1\""; return 1; }
  press "$alert" shift+Tab
  xdotool key space
  sleep 0.7
}

# Accepts PATH in the open panel that has the keyboard focus, one whose
# title isn't known beforehand (the access panel a folder scanned outside
# the window asks through); whether it closed.
choose_in_focused_panel() {
  local panel name
  sleep 0.7
  panel=$(xdotool getwindowfocus 2>/dev/null)
  name=$(xdotool getwindowname "$panel" 2>/dev/null)
  [[ -n $panel && $panel != "${main:-}" && -n $name ]] || { fail "no open panel has the focus"; return 1; }
  name=$(sed 's/[][\\.*^$?+(){}|]/\\&/g' <<<"$name")
  choose_in_panel "$name" "$1"
}

# Prints from the window WINDOW as a user without a printer does: Ctrl+P,
# a screenshot SHOT of the print dialog, Return (which prints to a PDF
# file), then SECONDS to write it. The PDF written since, in $HOME or one
# of the FOLDERs, goes in $printed; whether there is one.
# print_to_pdf WINDOW SHOT SECONDS FOLDER...
print_to_pdf() {
  local window=$1 shot=$2 seconds=$3 dialog
  shift 3
  printed=
  touch "$work/before-print"
  press "$window" ctrl+p
  dialog=$(visible_window "Print")
  [[ -n $dialog ]] || { fail "print: no print dialog"; return 1; }
  shoot "$shot"
  press "$dialog" Return
  sleep "$seconds"
  printed=$(find "$HOME" "$@" -maxdepth 1 -name '*.pdf' -newer "$work/before-print" | head -1)
  [[ -n $printed ]] || { fail "print: no PDF file"; return 1; }
}
