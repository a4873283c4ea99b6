#!/usr/bin/env bash
# The history sheets as a user meets them under a virtual X display.
# "Photos" scanned three times by `kelvane scan`, a file added before each
# rescan, the third scan run with its subfolder "no access" unreadable (as
# root without the permission override, setpriv):
# - File ▸ Compare ▸ Two Scans… opens "Compare Two Scans" on the latest two;
#   Esc closes it, and it opens again (its field was cleared); End in
#   "From" chooses the oldest scan and Return opens the changes screen for
#   that pair ("Changes in Photos"), whose CSV export holds the rows
#   `kelvane compare OLDEST NEWEST` exports;
# - the status bar's "1 folder couldn't be read" opens its sheet; Esc
#   closes it and it opens again; "Copy Paths" with nothing selected puts
#   the folder's path on the clipboard (`xclip -o`); with the path selected,
#   "Show in File Manager" reaches a fake org.freedesktop.FileManager1 (on
#   a session bus of the path's own) with the folder's exact bytes;
# - File ▸ Compare ▸ With Another Folder…: Esc closes it and it opens
#   again; "Choose Folder…" and a folder with a Latin-1 name typed in the
#   panel close the sheet; the changes screen opens only once the scan of
#   that folder, held at its gate, has finished; the scan's root keeps the
#   name's bytes (`kelvane lists --json`, the library).
# Screenshots in OUTPUT-DIR.
#
#   bash app/history/tests/e2e/history_sheets_e2e_test.sh KELVANE-APP KELVANE OUTPUT-DIR
#
# Exits 77 (skipped) only when Xvfb, the X tools, python3, xclip, sqlite3,
# dbus-daemon or the Python D-Bus bindings (for the fake file manager) are
# missing.
set -uo pipefail
source "$(dirname "$0")/../../../shell/tests/e2e/e2e_helpers.sh"
e2e_begin "app kelvane out" "python3 xclip sqlite3 dbus-daemon" "$@"
# The fake file manager runs on the system's Python, which has the
# bindings the packages install.
system_python=/usr/bin/python3
"$system_python" -c 'import dbus.service, dbus.mainloop.glib; from gi.repository import GLib' \
  2>/dev/null || { echo "SKIP: python3-dbus or python3-gi is not installed"; exit 77; }

# Points in the window's first size (1240 × 780): the status bar's
# unreadable-folders button (from the bottom right), and the Export button
# the toolbar shows with the changes screen (from the right edge).
read -ra unreadable_button <<<"${KEL_E2E_UNREADABLE_AT:--100 -17}"
export_button=(-385 37)

# Opens the changes screen's Export menu; whether it opened.
open_export_menu() {
  click "$main" "${export_button[@]}"
  wait_until 10 popup_shown || return 1
  wait_screen_settled 5
  return 0
}

two_popups() { (($(popups_now) >= 2)); }

# Opens File ▸ Compare (after Choose Folder…, Scan Again, Scan Again With
# and Verify Files…) and picks its item after DOWN presses.
# compare_item DOWN
compare_item() {
  open_popup press "$main" alt+f || { fail "the File menu didn't open"; return 1; }
  xdotool key Down Down Down Down Right
  wait_until 20 two_popups || { fail "File ▸ Compare didn't open"; return 1; }
  for _ in $(seq "$1"); do xdotool key Down; done
  xdotool key Return
  wait_until 20 no_popup || fail "the Compare menu stayed open"
}

# Waits for the sheet titled $1, lets it paint and shoots it as $2; its id
# in $sheet.
sheet_shown() {
  sheet=$(visible_window "$1" 30)
  [[ -n $sheet ]] || { fail "no sheet titled \"$1\""; return 1; }
  wait_screen_settled 10 || true
  shoot "$2"
}

# Escape in the sheet titled $1 closes it.
escape_sheet() {
  press "$sheet" Escape
  wait_hidden "$1" || fail "Escape left \"$1\" open"
}

# The bytes of the first root of the list $1 as the library holds them
# (a file URL), in hex.
root_hex() {
  sqlite3 "$library" "SELECT roots FROM list WHERE id = $1" | python3 -c '
import json, sys, urllib.parse
url = json.loads(sys.stdin.read())[0]
print(urllib.parse.unquote_to_bytes(url.removeprefix("file://")).rstrip(b"/").hex())'
}
clipboard_is() { [[ $(xclip -o -selection clipboard 2>/dev/null) == "$1" ]]; }
hex_of() { printf '%s' "$1" | od -An -tx1 | tr -d ' \n'; }

# The tool without the permission override when run as root, so a folder
# of mode 000 is unreadable to it too.
unprivileged=()
if ((EUID == 0)); then
  if setpriv --bounding-set -dac_override,-dac_read_search true 2>/dev/null; then
    # shellcheck disable=SC2054 # one argument, a list of capabilities
    unprivileged=(setpriv --bounding-set -dac_override,-dac_read_search --)
  else
    echo "note: setpriv can't drop the permission override: no unreadable folder"
  fi
fi
can_deny=$((EUID != 0 || ${#unprivileged[@]} > 0))

fresh_home sheets
launch_extras_seen
# Another folder's list, so that "With Another Folder…" is offered.
other=$work/Other
mkdir -p "$other"
printf 'other\n' >"$other/other.txt"
"$kelvane" scan "$other" >/dev/null 2>&1 || fail "the scan of Other failed"
photos=$work/Photos
locked="$photos/no access"
mkdir -p "$locked"
printf 'one\n' >"$photos/one.txt"
printf 'kept\n' >"$locked/kept.txt"
"$kelvane" scan "$photos" >/dev/null 2>&1 || fail "the first scan failed"
printf 'two\n' >"$photos/two.txt"
"$kelvane" scan "$photos" >/dev/null 2>&1 || fail "the second scan failed"
printf 'three\n' >"$photos/three.txt"
rm "$photos/one.txt"
((can_deny)) && chmod 000 "$locked"
"${unprivileged[@]}" "$kelvane" scan "$photos" >/dev/null 2>&1 || fail "the third scan failed"
chmod 755 "$locked"
mapfile -t scans < <(list_field id)
((${#scans[@]} == 4)) || fail "four lists expected, got ${#scans[@]}"
newest=${scans[0]}
oldest=${scans[2]}
if ((can_deny)); then
  [[ $(list_field unreadableFolders | head -1) == 1 ]] ||
    fail "the third scan doesn't have one unreadable folder: $("$kelvane" lists --json 2>&1)"
fi

# A session bus of this path's own, and on it a fake file manager that
# writes each URI it is asked to show, one a line.
mapfile -t bus < <(dbus-daemon --session --fork --address="unix:path=$work/session-bus" \
  --print-address=1 --print-pid=1)
if [[ -z ${bus[0]:-} || -z ${bus[1]:-} ]]; then
  fail "no session bus"
else
  pids+=("${bus[1]}")
  export DBUS_SESSION_BUS_ADDRESS=${bus[0]}
fi
revealed=$work/revealed.txt
"$system_python" - "$revealed" "$work/file-manager-ready" <<'PY' &
import sys

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

log, ready = sys.argv[1:]
dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
bus = dbus.SessionBus()
name = dbus.service.BusName("org.freedesktop.FileManager1", bus)


class FileManager(dbus.service.Object):
    @dbus.service.method("org.freedesktop.FileManager1", in_signature="ass", out_signature="")
    def ShowItems(self, uris, startup):
        with open(log, "a") as out:
            for uri in uris:
                out.write(str(uri) + "\n")


manager = FileManager(bus, "/org/freedesktop/FileManager1")
open(ready, "w").close()
GLib.MainLoop().run()
PY
pids+=("$!")
disown "$!"
wait_file 30 "$work/file-manager-ready" || fail "the fake file manager didn't start"

# The scan of the other folder waits at its gate until the path opens it.
gate=$(gate_folder scan)
start_on_list "$newest"
KEL_TEST_GATE_SCAN=$gate start_app
main=$(visible_window Photos)
if [[ -z $main ]]; then
  fail "sheets: no window titled Photos"
  cat "$home/app.log" >&2
  exit 1
fi
wait_screen_settled 20 || true

# --- Compare ▸ Two Scans… -----------------------------------------------------
compare_item 1
if sheet_shown "Compare Two Scans" sheets-picker; then
  escape_sheet "Compare Two Scans"
  # Its field is clear: asking again shows it again.
  compare_item 1
  if sheet_shown "Compare Two Scans" sheets-picker-again; then
    # "From" has the keyboard: End chooses the oldest scan.
    before=$(screen_sum)
    press "$sheet" End
    wait_screen_settled 10 "$before" || fail "End in From changed nothing"
    shoot sheets-picker-oldest
    press "$sheet" Return
    wait_hidden "Compare Two Scans" || fail "Return left the compare picker open"
    if [[ -n $(visible_window "Changes in Photos" 30) ]]; then
      wait_screen_settled 20 || true
      shoot sheets-picker-changes
      # The rows, as the tool exports them for the same pair.
      "$kelvane" compare "$oldest" "$newest" --export "$work/expected.csv" >/dev/null 2>&1 ||
        fail "kelvane compare --export failed"
      open_export_menu || fail "the Export menu didn't open"
      # Excel Workbook…, CSV…
      xdotool key Down Down Return
      if choose_in_panel "Export Changes as CSV" "$work/changes.csv"; then
        wait_job "Exporting changes…" finished || fail "the export didn't finish"
        cmp -s "$work/changes.csv" "$work/expected.csv" ||
          fail "the changes differ from kelvane compare's: $(diff "$work/changes.csv" "$work/expected.csv" | head -5)"
      fi
      press "$main" Escape
      [[ -n $(visible_window Photos 30) ]] || fail "Escape didn't leave the changes screen"
      wait_screen_settled 20 || true
    else
      fail "Compare didn't open the changes screen"
    fi
  fi
fi

# --- The unreadable folders sheet --------------------------------------------
if ((can_deny)); then
  click "$main" "${unreadable_button[@]}"
  if sheet_shown "1 folder couldn't be read" sheets-unreadable; then
    escape_sheet "1 folder couldn't be read"
    click "$main" "${unreadable_button[@]}"
  fi
  if sheet_shown "1 folder couldn't be read" sheets-unreadable-again; then
    # The list has the keyboard, nothing selected; Tab reaches Copy Paths.
    press "$sheet" Tab
    xdotool key space
    wait_until 20 clipboard_is "$locked" ||
      fail "Copy Paths copied \"$(xclip -o -selection clipboard 2>/dev/null)\""
    # Back in the list, everything selected; Tab Tab reaches Show in File
    # Manager.
    press "$sheet" shift+Tab
    xdotool key ctrl+a
    xdotool key Tab Tab space
    if wait_file 20 "$revealed"; then
      got=$(python3 -c '
import sys, urllib.parse
print(urllib.parse.unquote_to_bytes(open(sys.argv[1]).read().strip().removeprefix("file://")).rstrip(b"/").hex())' "$revealed")
      [[ $got == $(hex_of "$locked") ]] || fail "the file manager was shown $(cat "$revealed")"
    else
      fail "Show in File Manager reached no file manager"
    fi
    shoot sheets-unreadable-selected
    escape_sheet "1 folder couldn't be read"
  fi
fi
# --- Compare ▸ With Another Folder… --------------------------------------------
backup=$work/Backup-caf$'\xe9'
# U+FFFD as its UTF-8 bytes ($'\u…' would follow the locale).
backup_typed=$work/Backup-caf$'\xef\xbf\xbd'
mkdir -p "$backup"
printf 'two\n' >"$backup/two.txt"
compare_item 2
if sheet_shown "Compare With Another Folder" sheets-compare-with; then
  escape_sheet "Compare With Another Folder"
  compare_item 2
fi
if sheet_shown "Compare With Another Folder" sheets-compare-with-again; then
  # The list of Other has the keyboard; Tab reaches "Choose Folder…".
  press "$sheet" Tab
  xdotool key space
  if choose_in_panel "Choose the folder to compare with, such as a backup\\." "$backup_typed"; then
    wait_hidden "Compare With Another Folder" || fail "choosing a folder left the sheet open"
    if gate_reached "$gate" 1; then
      none_visible "Photos and .*" || fail "the changes screen opened before the scan finished"
      shoot sheets-compare-with-scanning
      gate_open "$gate" 1
    else
      fail "the scan of the other folder never reached its gate"
    fi
    if [[ -n $(visible_window "Photos and .*" 60) ]]; then
      wait_screen_settled 20 || true
      shoot sheets-compare-with-changes
    else
      fail "no changes screen after the scan of the other folder"
    fi
    wait_scans_end 60 || fail "the scan of the other folder didn't end"
    scanned=$(list_field id | head -1)
    [[ $(root_hex "$scanned") == $(hex_of "$backup") ]] ||
      fail "the scan's root isn't the folder's bytes: $(root_hex "$scanned")"
    [[ $(list_field roots | head -1) == *Backup-caf* ]] ||
      fail "kelvane lists shows the root as $(list_field roots | head -1)"
  fi
fi

quit_app sheets "$main"
[[ $failures -eq 0 ]] && echo "history sheets e2e: ok"
exit $((failures > 0))
