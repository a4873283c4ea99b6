#!/usr/bin/env bash
# A tracked folder's row while the window scans it and while its drive is
# away, under a virtual X display. Three folders scanned by `kelvane scan`:
# "Many" (many files, so the window's scan of it lasts), "Other", and
# "Photos" on a drive: a small tmpfs mounted under /media/ (the mount table
# the program watches is the real one). Scan Again on "Many" shows the
# spinner and "Scanning… N listed" on its row and on its new scan's row,
# with "Scan Again" and its "Remove Folder…" disabled while the other
# folder's "Remove Folder…" stays enabled; unmounting the drive (and its
# mount point going, as udisks does) marks "Photos" not connected (the
# crossed-out drive, "Not connected, …" and the tool tip's sentence), and
# Scan Again then says it isn't connected without touching the library;
# mounting it again makes the row plain again. The window's scan is held at
# the program's test gate (model/TestGate.h) once its first rows are
# written, so every menu is shot while it runs. Screenshots in OUTPUT-DIR.
#
#   bash app/shell/tests/e2e/folder_states_e2e_test.sh KELVANE-APP KELVANE OUTPUT-DIR
#
# The drive path needs root and a tmpfs mount; without them only the
# scanning path runs (and says so). Exits 77 (skipped) when Xvfb, the X
# tools or python3 are missing.
set -uo pipefail
source "$(dirname "$0")/e2e_helpers.sh"
e2e_begin "app kelvane out" "python3" "$@"

# The sidebar's rows in the window's first size: the arrow and the middle
# of the first rows of the Folders section.
arrow_x=7
row_x=80
row_y=(100 136 172 208 244)

# The drive: a tmpfs at /media/kel-e2e-…/DISK, unmounted and its mount
# point removed at the end whatever happens.
media=
disk=
mount_disk() {
  mkdir -p "$disk" && mount -t tmpfs -o size=4m kel-e2e-disk "$disk"
}
unmount_disk() {
  umount "$disk" 2>/dev/null
  rmdir "$disk" 2>/dev/null
}
trap 'unmount_disk; [[ -n $media ]] && rm -rf "$media"; cleanup' EXIT
if [[ $(id -u) == 0 ]] && command -v mount >/dev/null; then
  media=$(mktemp -d /media/kel-e2e-XXXXXX)
  disk=$media/DISK
  mount_disk || { echo "NOTE: no tmpfs could be mounted; the drive path is left out"; disk=; }
else
  echo "NOTE: not root; the drive path is left out"
fi

# The state of the newest list ("scanning" while the window scans).
newest_state() { list_field state 2>/dev/null | head -1; }

fresh_home states
launch_extras_seen
mkdir -p "$work/m/Many" "$work/o/Other"
python3 - "$work/m/Many" <<'PY'
import os, sys
root = sys.argv[1]
for d in range(10):
    folder = os.path.join(root, "d%02d" % d)
    os.mkdir(folder)
    for f in range(500):
        open(os.path.join(folder, "f%04d.txt" % f), "w").close()
PY
printf 'o\n' >"$work/o/Other/o.txt"
"$kelvane" scan "$work/m/Many" >/dev/null 2>&1 || fail "kelvane scan of Many failed"
"$kelvane" scan "$work/o/Other" >/dev/null 2>&1 || fail "kelvane scan of Other failed"
if [[ -n $disk ]]; then
  mkdir -p "$disk/Photos"
  printf 'photo\n' >"$disk/Photos/p.txt"
  "$kelvane" scan "$disk/Photos" >/dev/null 2>&1 || fail "kelvane scan of Photos failed"
fi

# The window's scans wait at the gate once their first rows are written.
gate=$(gate_folder scan)
KEL_TEST_GATE_SCAN=$gate start_app
main=$(visible_window Kelvane)
if [[ -z $main ]]; then
  fail "folder states: no window"
  cat "$home/app.log" >&2
  exit 1
fi
wait_screen_settled 30
shoot states-start

# --- Scan Again on "Many": the spinner and the disabled items -------------
# Rows, the folder scanned last first: Photos, Other, Many; Many unfolded
# shows its scans under it. The folders were scanned outside the window,
# so Scan Again first asks for access to them. Once its scan is listed,
# Many comes first with the new scan's row under it, then its older scan,
# Photos and Other.
before=$(screen_sum)
click "$main" "$arrow_x" "${row_y[2]}"
wait_screen_settled 10 "$before"
row_menu "${row_y[2]}" 1
choose_in_focused_panel "$work/m/Many"
# Shoots the menu of the sidebar row at Y as SHOT, then shuts it.
# shoot_row_menu Y SHOT
shoot_row_menu() {
  open_popup right_click "$main" "$row_x" "$1" ||
    { fail "scanning: no menu on the row at $1"; return; }
  # The rows' spinners turn: the menu is shot once it is on screen.
  shoot "$2"
  xdotool key Escape
  wait_until 20 no_popup
}
if ! gate_reached "$gate" 1; then
  fail "scanning: Scan Again started no scan (newest list: $(newest_state))"
  gate_open "$gate" 1
else
  [[ $(newest_state) == scanning ]] || fail "scanning: the held scan's list is $(newest_state)"
  shoot states-scanning
  # Other's menu: Scan Again disabled, Remove Folder… enabled.
  shoot_row_menu "${row_y[4]}" states-scanning-other-menu
  # Many's menu: Scan Again and Remove Folder… disabled.
  shoot_row_menu "${row_y[0]}" states-scanning-menu
  # The new scan's row (the first under Many): Delete Scan… disabled.
  shoot_row_menu "${row_y[1]}" states-scanning-scan-menu
  gate_open "$gate" 1
fi
wait_scans_end 300 || fail "scanning: the window's scan of Many didn't end"
wait_folder Many /m/Many scans 2 || fail "scanning: Many has $(folder_field Many /m/Many scans) scans, not 2"
wait_screen_settled 20
shoot states-scanned
# Folded again: Many, Photos, Other.
before=$(screen_sum)
click "$main" "$arrow_x" "${row_y[0]}"
wait_screen_settled 10 "$before"

# --- The drive goes and comes back ------------------------------------------
if [[ -n $disk ]]; then
  lists_before=$(list_field id | wc -l)
  before=$(screen_sum)
  unmount_disk
  # The mount table is watched: the row turns into a drive not connected.
  wait_screen_settled 20 "$before" || fail "disconnected: the sidebar didn't change"
  shoot states-disconnected
  # The tool tip of the row.
  open_popup pointer_to "$main" "$row_x" "${row_y[1]}" ||
    fail "disconnected: no tool tip"
  wait_screen_settled 10
  shoot states-disconnected-tip
  # Scan Again: "“Photos” isn’t connected." (the program logs each alert
  # it shows), and the library stays as it was.
  row_menu "${row_y[1]}" 1
  if ! wait_until 30 grep -q "Photos.* isn.t connected\." "$home/app.log"; then
    fail "disconnected: Scan Again showed no \"isn't connected\" alert"
  else
    wait_until 20 panel_focused || fail "disconnected: the alert doesn't have the focus"
    wait_screen_settled 10
    shoot states-not-connected-alert
    alert=$(xdotool getwindowfocus 2>/dev/null)
    xdotool key Return
    [[ -n $alert && $alert != "$main" ]] && wait_until 20 window_unmapped "$alert"
  fi
  [[ $(list_field id | wc -l) == "$lists_before" ]] ||
    fail "disconnected: $(list_field id | wc -l) lists after Scan Again, not $lists_before"
  [[ $(folder_field Photos /DISK/Photos scans) == 1 ]] ||
    fail "disconnected: Photos has $(folder_field Photos /DISK/Photos scans) scans, not 1"

  # Mounted again with the folder on it: a plain external drive again, and
  # Scan Again scans it.
  before=$(screen_sum)
  mount_disk || fail "the drive couldn't be mounted again"
  mkdir -p "$disk/Photos"
  printf 'photo\n' >"$disk/Photos/p.txt"
  wait_screen_settled 20 "$before" || fail "reconnected: the sidebar didn't change"
  shoot states-reconnected
  row_menu "${row_y[1]}" 1
  choose_in_focused_panel "$disk/Photos"
  # The gate holds this scan too: its second pass.
  gate_reached "$gate" 2 || fail "reconnected: Scan Again started no scan"
  gate_open "$gate" 2
  wait_scans_end 60 || fail "reconnected: the scan of Photos didn't end"
  wait_folder Photos /DISK/Photos scans 2 ||
    fail "reconnected: Photos has $(folder_field Photos /DISK/Photos scans) scans, not 2"
  wait_screen_settled 20
  shoot states-reconnected-scanned
fi

quit_app states "$main"
((failures == 0)) && echo "folder states e2e passed; screenshots in $out"
exit $((failures > 0))
