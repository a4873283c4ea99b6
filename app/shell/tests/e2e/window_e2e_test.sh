#!/usr/bin/env bash
# The main window as a user meets it, under a virtual X display: the Scan
# button and its profile menu, the layout picker and the inspector
# toggle, the alerts and the status bar, driven with real clicks and key
# presses through xdotool; effects checked through `kelvane lists --json`,
# `kelvane history --json`, the library and the preferences file, and a
# screenshot of the screen after each path in OUTPUT-DIR.
#
#   bash app/shell/tests/e2e/window_e2e_test.sh KELVANE-APP KELVANE OUTPUT-DIR
#
# Exits 77 (skipped) only when Xvfb, the X tools, python3, sqlite3 or flock are
# missing. Every path runs in a fresh temporary home.
set -uo pipefail
source "$(dirname "$0")/e2e_helpers.sh"
e2e_begin "app kelvane out" "python3 sqlite3 flock" "$@"

# Where the window's controls are, in its own coordinates at its first size
# (1240 × 780, under the menu bar): the Scan button's face and its menu
# arrow at the toolbar's left end, the "Photos" item in that menu, the
# layout picker's "Tree" segment (the second of its five, the picker
# centred in the toolbar with a list titled "caf?" open), the inspector
# toggle at the right end, Stop at the status bar's right end.
scan_face=(40 36)
scan_arrow=(80 36)
photos_item=(60 102)
layout_tree=(536 36)
inspector=(-21 36)
stop=(-53 -16)

panel_title="Choose folders or files to list\\."
photos_panel_title="Choose folders or files to list with the .*Photos.* profile\\..*"

# Chooses $2 in the open panel titled $1 by typing its path in the name
# field, then Return. Folder names that aren't UTF-8 show (and are typed)
# with U+FFFD in place of each byte that isn't.

# Waits up to $1 s until no list is "scanning" and at least one is listed
# (with $2 = any, also none); whether that happened.

# The bytes of the first root of the newest list as the library holds them
# (a file URL), in hex.
newest_root_hex() {
  sqlite3 "$library" "SELECT roots FROM list ORDER BY id DESC LIMIT 1" | python3 -c '
import json, sys, urllib.parse
url = json.loads(sys.stdin.read())[0]
print(urllib.parse.unquote_to_bytes(url.removeprefix("file://")).rstrip(b"/").hex())'
}

# --- Scan: the panel, a typed name with a Latin-1 byte, Return ------------
fresh_home scan
launch_extras_seen
latin=$work/caf$'\xe9'
# U+FFFD as its UTF-8 bytes ($'\u…' would follow the locale).
latin_typed=$work/caf$'\xef\xbf\xbd'
mkdir -p "$latin/sub"
printf 'hello\n' >"$latin/readme.txt"
head -c 5000 /dev/zero >"$latin/sub/a.bin"
start_app
main=$(visible_window Kelvane)
if [[ -z $main ]]; then
  fail "scan: no window"; cat "$home/app.log" >&2
else
  click "$main" "${scan_face[@]}"
  # The panel once it shows and has painted.
  [[ -n $(visible_window "$panel_title") ]] && wait_screen_settled 10
  shoot window-scan-panel
  if choose_in_panel "$panel_title" "$latin_typed"; then
    wait_scans_end 30 || fail "scan: the scan didn't end: $("$kelvane" lists --json 2>&1)"
    want=$(printf '%s' "$latin" | od -An -tx1 | tr -d ' \n')
    got=$(newest_root_hex)
    [[ $got == "$want" ]] || fail "scan: the list's root is $got, not the folder's bytes $want"
    [[ $(list_field rows | head -1) == 3 ]] ||
      fail "scan: the list doesn't hold the 3 items: $("$kelvane" lists --json 2>&1)"
    # The window's title is the list's.
    [[ -n $(visible_window "caf.*") ]] || fail "scan: the window title isn't the list's"
    shoot window-scan
  fi
  quit_app scan "$main"
fi

# --- The Scan button's arrow: the "Photos" preset -------------------------
fresh_home photos
launch_extras_seen
photos=$work/photos
mkdir -p "$photos"
head -c 3000 /dev/zero >"$photos/beach.jpg"
printf 'notes\n' >"$photos/notes.txt"
start_app
main=$(visible_window Kelvane)
if [[ -z $main ]]; then
  fail "photos: no window"
else
  open_popup click "$main" "${scan_arrow[@]}" || fail "photos: the arrow opened no menu"
  wait_screen_settled 10
  shoot window-photos-menu
  # Under the disabled header and "Default (usual)".
  click "$main" "${photos_item[@]}"
  if choose_in_panel "$photos_panel_title" "$photos"; then
    wait_scans_end 30 || fail "photos: the scan didn't end"
    history=$("$kelvane" history --json 2>&1)
    # The folder keeps the preset's settings: images only (kind filter 1).
    kinds=$(python3 -c 'import json, sys; print(json.load(sys.stdin)[0]["profile"]["kindFilter"])' \
              <<<"$history" 2>&1)
    [[ $kinds == 1 ]] || fail "photos: the folder wasn't scanned with the Photos profile: $history"
    # Photos lists images only.
    [[ $(list_field rows | head -1) == 1 ]] ||
      fail "photos: the list holds more than the photo: $("$kelvane" lists --json 2>&1)"
    shoot window-photos
  fi
  quit_app photos "$main"
fi

# --- The layout picker and the inspector toggle are remembered ------------
fresh_home layout
launch_extras_seen
start_app
main=$(visible_window Kelvane)
if [[ -z $main ]]; then
  fail "layout: no window"
else
  click "$main" "${scan_face[@]}"
  if choose_in_panel "$panel_title" "$latin_typed"; then
    wait_scans_end 30 || { fail "layout: the scan didn't end"; shoot window-layout-failed; }
    # The toolbar lays itself out again when the scan's title gives way to
    # the list's, moving the picker: it is clicked once the window settled.
    wait_screen_settled 20
    click "$main" "${layout_tree[@]}"
    click "$main" "${inspector[@]}"
    wait_pref LastLayout 'value == "tree"' && wait_pref ShowInspector 'value is True'
    wait_screen_settled 10
    shoot window-layout
  fi
  quit_app layout "$main"
  prefs=$XDG_CONFIG_HOME/Kelvane/preferences.json
  grep -q '"LastLayout": *"tree"' "$prefs" 2>/dev/null ||
    fail "layout: no LastLayout tree in $(cat "$prefs" 2>&1)"
  grep -q '"ShowInspector": *true' "$prefs" 2>/dev/null ||
    fail "layout: no ShowInspector true in $(cat "$prefs" 2>&1)"
fi

# --- A scan while `kelvane scan` holds the library is refused -------------
fresh_home refused
launch_extras_seen
big=$work/big
make_big_tree "$big"
start_app
main=$(visible_window Kelvane)
if [[ -z $main ]]; then
  fail "refused: no window"
else
  click "$main" "${scan_face[@]}"
  panel=$(visible_window "$panel_title")
  if [[ -z $panel ]]; then
    fail "refused: no open panel"
  else
    # The other scan holds the library at its test gate until the refusal
    # has shown.
    cli_gate=$(gate_folder cli-scan)
    KEL_TEST_GATE_SCAN=$cli_gate "$kelvane" scan "$big" >/dev/null 2>&1 &
    cli=$!
    pids+=("$cli")
    gate_reached "$cli_gate" 1 || fail "refused: the kelvane scan never reached its gate"
    flock -n "$library.lock" true 2>/dev/null && fail "refused: the kelvane scan doesn't hold the library"
    choose_in_panel "$panel_title" "$latin_typed"
    alert=$(visible_window "The scan couldn't start\\.")
    # Without a window manager the closed panel's place repaints late.
    wait_screen_settled 20
    shoot window-refused
    kill -0 "$cli" 2>/dev/null || fail "refused: the kelvane scan ended before the refusal showed"
    gate_open "$cli_gate" 1
    if [[ -n $alert ]]; then
      press "$alert" Return
    else
      fail "refused: no alert saying the scan couldn't start"
    fi
    # Both refusals share that title: the log names the one shown.
    grep -q "kelvane\[alert\] The scan couldn't start. Kelvane is already scanning" "$home/app.log" ||
      fail "refused: the alert was not the lock's: $(grep 'kelvane\[alert\]' "$home/app.log")"
    wait "$cli" || fail "refused: the kelvane scan failed"
    # The refused scan left no list of its own.
    [[ $(list_field state) == finished ]] ||
      fail "refused: more than the kelvane scan's list: $("$kelvane" lists --json 2>&1)"
  fi
  quit_app refused "$main"
fi

# --- A folder that can't be read shows in the status bar ------------------
# The super-user reads any folder, so as root the program runs as nobody
# (setpriv) in a home of nobody's; without setpriv the path is skipped.
fresh_home unreadable
launch_extras_seen
unreadable=$work/unreadable-fixture
mkdir -p "$unreadable/open" "$unreadable/shut"
printf 'x\n' >"$unreadable/open/x.txt"
chmod 000 "$unreadable/shut"
as_user=()
if [[ $(id -u) == 0 ]]; then
  if command -v setpriv >/dev/null; then
    as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups --)
    chmod 755 "$TMPDIR" "$work"
    chmod -R a+rX "$unreadable/open"
    # Its temporary files go in its home, the path's folder being root's.
    mkdir -p "$home/tmp"
    export TMPDIR=$home/tmp
    chown -R 65534:65534 "$home"
    # Nobody may not read the display's cookie where xvfb-run keeps it.
    cp "$XAUTHORITY" "$home/Xauthority" && chown 65534:65534 "$home/Xauthority"
    export XAUTHORITY=$home/Xauthority
  else
    echo "note: skipped the unreadable folder: setpriv is missing and root reads any folder"
  fi
fi
if [[ $(id -u) != 0 || ${#as_user[@]} != 0 ]]; then
  "${as_user[@]}" "$app" 2>>"$home/app.log" &
  app_pid=$!
  pids+=("$app_pid")
  main=$(visible_window Kelvane)
  if [[ -z $main ]]; then
    fail "unreadable: no window"; cat "$home/app.log" >&2
  else
    click "$main" "${scan_face[@]}"
    if choose_in_panel "$panel_title" "$unreadable"; then
      wait_scans_end 30 || fail "unreadable: the scan didn't end"
      [[ $(list_field unreadableFolders | head -1) == 1 ]] ||
        fail "unreadable: not one folder unreadable: $("$kelvane" lists --json 2>&1)"
      wait_screen_settled 20
      shoot window-unreadable
    fi
    quit_app unreadable "$main"
  fi
fi
chmod 700 "$unreadable/shut"

[[ $failures -eq 0 ]] && echo "window e2e: ok"
exit $((failures > 0))
