#!/usr/bin/env bash
# Which scan is open, and the ways to another, as a user meets them under a
# virtual X display. "Photos" (two pictures, two notes, a hidden file)
# scanned three times by `kelvane scan`, a picture added before the third:
# - the window titled "Photos" over "Scanned …"; its menu lists the three
#   scans, the newest "(latest)" and checked;
# - the middle one opens read-only under "Older scan … shown as it was."
#   with the folder unfolded in the sidebar (the saved session names it);
#   its coverage button says what the scan left out, and "Scan Settings…"
#   opens Settings on its profiles ("SettingsTab" is "profiles");
#   "Show Latest" goes back;
# - "Scan Again With ▸ Photos" scans the folder again with that preset:
#   `kelvane history FOLDER --json` shows a fourth scan and the profile
#   "Photos"; the bar "N changes since …" shows; "View Changes" opens the
#   changes screen; the dismiss button removes the bar;
# - the menu bar's File ▸ Compare with no list (disabled), and for a plain
#   list of one file beside the folder's scans (only "With Another Folder…"
#   enabled);
# - as root: a tracked folder on a mount that stops answering (a FUSE
#   mount whose server never replies): File ▸ Compare opens at once.
# Screenshots in OUTPUT-DIR.
#
#   bash app/history/tests/e2e/history_menus_e2e_test.sh KELVANE-APP KELVANE OUTPUT-DIR
#
# Exits 77 (skipped) only when Xvfb, the X tools or python3 are missing.
set -uo pipefail
source "$(dirname "$0")/../../../shell/tests/e2e/e2e_helpers.sh"
e2e_begin "app kelvane out" "python3" "$@"

# Points in the window's first size (1240 × 780, the menu bar on top): the
# snapshot title's subtitle (its menu button), the older-scan bar's "Show
# Latest", the change bar's "View Changes" and dismiss button, the status
# bar's coverage button, and the sidebar's first folder row.
subtitle=(185 47)
show_latest=(-52 82)
view_changes=(-88 82)
dismiss=(-24 82)
coverage=(364 -17)
folder_row=(80 104)

# The open list's id in the saved session.
session_list() {
  python3 - "$XDG_CONFIG_HOME/Kelvane/preferences.json" <<'PY'
import base64, json, sys
value = json.load(open(sys.argv[1])).get("LastSession")
if isinstance(value, dict) and "$data" in value:
    value = json.loads(base64.b64decode(value["$data"]))
print((value or {}).get("listID"))
PY
}
session_is() { [[ $(session_list) == "$1" ]]; }

# FIELD of FOLDER's record in `kelvane history FOLDER --json` (python
# expression over d).
history_of() {
  "$kelvane" history "$1" --json 2>/dev/null | python3 -c '
import json, sys
d = json.load(sys.stdin)
print(eval(sys.argv[1]))' "$2"
}

# Clicks a point and waits for the screen to show what the click asked for.
click_settled() {
  local before
  before=$(screen_sum)
  click "$main" "$1" "$2"
  wait_screen_settled 10 "$before" || true
}

two_popups() { (($(popups_now) >= 2)); }

# Opens the File menu and goes down N enabled items, then right into the
# submenu there; whether it opened.
file_submenu() {
  open_popup press "$main" alt+f || return 1
  for _ in $(seq "$1"); do xdotool key Down; done
  xdotool key Right
  wait_until 20 two_popups
}

close_menus() {
  xdotool key Escape Escape
  wait_until 20 no_popup || fail "a menu stayed open"
}

fresh_home history
launch_extras_seen
photos=$work/Photos
mkdir -p "$photos"
printf 'p1' >"$photos/one.jpg"
printf 'p2' >"$photos/two.jpg"
printf 'n1\n' >"$photos/notes.txt"
printf 'n2\n' >"$photos/todo.txt"
printf 'h\n' >"$photos/.hidden"
for _ in 1 2; do "$kelvane" scan "$photos" >/dev/null 2>&1 || fail "kelvane scan failed"; done
printf 'p3' >"$photos/three.jpg"
"$kelvane" scan "$photos" >/dev/null 2>&1 || fail "kelvane scan failed"
mapfile -t scans < <(list_field id)
[[ ${#scans[@]} == 3 ]] || fail "three scans expected, got ${#scans[@]}"
newest=${scans[0]}
middle=${scans[1]}
folder_id=$(history_of "$photos" 'd["id"]')

# --- The snapshot title and its menu -----------------------------------------
start_on_list "$newest"
start_app
main=$(visible_window Photos)
if [[ -z $main ]]; then
  fail "history: no window titled Photos"
  cat "$home/app.log" >&2
  exit 1
fi
wait_screen_settled 20 || true
shoot history-title
open_popup click "$main" "${subtitle[@]}" || fail "the snapshot menu didn't open"
shoot history-snapshot-menu

# The middle scan: one down from the checked newest one.
xdotool key Down Down Return
wait_until 30 session_is "$middle" || fail "the middle scan didn't open (session: $(session_list))"
wait_until 20 no_popup || fail "the snapshot menu stayed open"
wait_screen_settled 10 || true
shoot history-older-scan

# --- The coverage button of the older scan, Scan Settings… ------------------
open_popup click "$main" "${coverage[@]}" || fail "the coverage popover didn't open"
wait_screen_settled 10 || true
shoot history-coverage-popover
# "Scan Settings…" has the keyboard focus in the popover: Space presses
# it.
xdotool key space
settings=$(visible_window Settings)
if [[ -z $settings ]]; then
  fail "Scan Settings… opened no Settings window"
else
  wait_pref SettingsTab 'value == "profiles"' || fail "SettingsTab is $(pref SettingsTab)"
  shoot history-settings
  press "$settings" ctrl+w
  wait_hidden Settings || fail "Settings stayed open"
fi

# --- Show Latest ---------------------------------------------------------------
click_settled "${show_latest[@]}"
wait_until 30 session_is "$newest" || fail "Show Latest didn't open the newest scan"
shoot history-show-latest

# --- Scan Again With ▸ Photos ---------------------------------------------------
open_popup click "$main" "${subtitle[@]}" || fail "the snapshot menu didn't open again"
# The fourth item is Scan Again With; its presets, the usual first.
xdotool key Down Down Down Down Right
wait_until 20 two_popups || fail "Scan Again With didn't open"
wait_screen_settled 10 || true
shoot history-scan-again-with
# "Photos" is the second preset.
xdotool key Down Return
# The folder was scanned by the tool: the program asks for access first.
choose_in_focused_panel "$photos"
wait_until 60 bash -c "[[ \$(\"$kelvane\" history \"$photos\" --json 2>/dev/null | python3 -c 'import json,sys; d=json.load(sys.stdin); print(len(d[\"scans\"]))') == 4 ]]" ||
  fail "no fourth scan after Scan Again With"
wait_scans_end 30 || fail "the scan didn't end"
profile=$(history_of "$photos" 'd["profile"]["name"]')
[[ $profile == Photos ]] || fail "the folder's profile is \"$profile\", not Photos"
wait_screen_settled 20 || true
shoot history-change-notice

click_settled "${view_changes[@]}"
shoot history-view-changes
# Back on the folder's newest scan, the bar is still there; dismissed, it goes.
click_settled "${folder_row[@]}"
shoot history-notice-again
before=$(screen_sum)
click "$main" "${dismiss[@]}"
wait_screen_settled 10 "$before" || fail "dismissing changed nothing on screen"
shoot history-notice-dismissed
quit_app history "$main"

# --- File ▸ Compare: no list, then a plain list --------------------------------
fresh_home compare
launch_extras_seen
other=$work/Other
mkdir -p "$other"
printf 'x\n' >"$other/x.txt"
"$kelvane" scan "$other" >/dev/null 2>&1 || fail "kelvane scan of Other failed"
"$kelvane" scan "$photos/notes.txt" >/dev/null 2>&1 || fail "kelvane scan of one file failed"
plain=$(list_field id | head -1)
start_app
main=$(visible_window Kelvane)
[[ -n $main ]] || { fail "compare: no window"; cat "$home/app.log" >&2; exit 1; }
wait_screen_settled 20 || true
# Compare is disabled: the File menu shows it so.
open_popup press "$main" alt+f || fail "the File menu didn't open"
wait_screen_settled 10 || true
shoot history-compare-no-list
close_menus
quit_app compare "$main"

start_on_list "$plain"
start_app
main=$(visible_window notes.txt)
[[ -n $main ]] || { fail "compare: no window for the plain list"; cat "$home/app.log" >&2; exit 1; }
wait_screen_settled 20 || true
# Choose Folder…, Scan Again, Verify Files…, Compare.
file_submenu 3 || fail "File ▸ Compare didn't open"
wait_screen_settled 10 || true
shoot history-compare-plain
close_menus
quit_app compare-plain "$main"

# --- A folder on a mount that stopped answering --------------------------------
# As root only: a tmpfs holds the folder while it is scanned; then a FUSE
# mount whose server never answers takes its place.
mount_point=$work/mnt
holder_pid=
release_mount() {
  [[ -n $holder_pid ]] && kill "$holder_pid" 2>/dev/null && wait "$holder_pid" 2>/dev/null
  holder_pid=
  umount -l "$mount_point" 2>/dev/null
  return 0
}
trap 'release_mount; cleanup' EXIT
mkdir -p "$mount_point"
if [[ $(id -u) != 0 ]] || ! mount -t tmpfs kel-e2e "$mount_point" 2>/dev/null; then
  echo "NOTE: not root or no mount: the unanswering mount path is left out"
else
  fresh_home deadmount
  launch_extras_seen
  mkdir -p "$mount_point/Away"
  printf 'a\n' >"$mount_point/Away/a.txt"
  "$kelvane" scan "$mount_point/Away" >/dev/null 2>&1 || fail "kelvane scan of Away failed"
  "$kelvane" scan "$other" >/dev/null 2>&1 || fail "kelvane scan of Other failed"
  away=$(list_field id | sed -n 2p)
  umount "$mount_point"
  python3 - "$mount_point" "$work/mounted" <<'PY' &
# A FUSE server that mounts and never answers: every look-up below the
# mount point waits until this process ends. It ends, and takes the mount
# away, when the path's shell is gone or after five minutes, so nothing is
# left waiting however the path ends.
import ctypes, os, signal, sys, time
signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
fd = os.open("/dev/fuse", os.O_RDWR)
libc = ctypes.CDLL(None, use_errno=True)
options = ("fd=%d,rootmode=40000,user_id=0,group_id=0" % fd).encode()
if libc.mount(b"kel-dead", sys.argv[1].encode(), b"fuse.kel-dead", 0, options) != 0:
    sys.exit(1)
open(sys.argv[2], "w").close()
parent, deadline = os.getppid(), time.time() + 300
try:
    while os.getppid() == parent and time.time() < deadline:
        time.sleep(0.5)
finally:
    os.close(fd)
    libc.umount2(sys.argv[1].encode(), 2)
PY
  holder_pid=$!
  if ! wait_until 5 test -e "$work/mounted"; then
    echo "NOTE: the FUSE mount couldn't be made: the unanswering mount path is left out"
  else
    start_on_list "$away"
    start_app
    main=$(visible_window Away)
    if [[ -z $main ]]; then
      fail "dead mount: no window"
      cat "$home/app.log" >&2
    else
      wait_screen_settled 20 || true
      started=$(date +%s%N)
      # Choose Folder…, Scan Again, Scan Again With, Verify Files…, Compare.
      file_submenu 4 || fail "dead mount: File ▸ Compare didn't open"
      elapsed=$((($(date +%s%N) - started) / 1000000))
      echo "File ▸ Compare with an unanswering mount: ${elapsed} ms"
      shoot history-compare-dead-mount
      ((elapsed < 5000)) || fail "File ▸ Compare took ${elapsed} ms"
      close_menus
      # The server goes: every waiting look-up fails, and the program quits.
      release_mount
      quit_app deadmount "$main"
    fi
  fi
  release_mount
fi
((failures == 0)) && echo "history menus e2e passed; screenshots in $out"
exit $((failures > 0))
