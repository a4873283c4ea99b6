#!/usr/bin/env bash
# The Verify Files window as a user meets it, under a virtual X display.
# The folder "Photos", scanned by `kelvane scan --checksums`, then has one
# file changed, one deleted, one added and (where the permission override
# can be dropped) one made unreadable: every status of a check.
# - with the list open, Ctrl+Alt+V opens "Verify Files" with the list as
#   its checksums and its root as the folder; Return runs the check;
# - clicking the "OK" tile shows the OK rows too; a right-click on a row
#   and "Copy Path" put its listed path on the clipboard;
# - the Save menu's "Export Report…" writes a CSV equal to the report of
#   `kelvane verify --list LIST FOLDER --report`;
# - "New Check" returns to the setup;
# - an empty folder, chosen with the folder card's "Change…", brings the
#   question "Verify this folder?": Esc starts nothing, "Verify Anyway"
#   runs;
# - a checksum file with a malformed line, chosen with "Choose a Checksum
#   File…", ends in "1 checksum line couldn’t be read" (a screenshot);
# - closing the window while a check runs (held at its test gate): the
#   main window answers, Ctrl+Alt+V shows the window again at its setup,
#   and Return there starts a new check.
# Screenshots in OUTPUT-DIR.
#
#   bash app/verify/tests/e2e/verify_e2e_test.sh KELVANE-APP KELVANE OUTPUT-DIR
#
# Exits 77 (skipped) only when Xvfb, the X tools or python3 are missing.
# Run as root, the program and the tool run without the permission
# override (setpriv), so that a file without permissions can't be read;
# where that can't be done, the unreadable file is left out, and the
# script says so.
set -uo pipefail
source "$(dirname "$0")/../../../shell/tests/e2e/e2e_helpers.sh"
e2e_begin "app kelvane out" "python3" "$@"

# Points in the Verify Files window (860 × 600): the done view's "Save"
# menu and "New Check" buttons, from the right edge.
read -ra save_menu <<<"${KEL_E2E_VERIFY_SAVE_AT:--155 40}"
read -ra new_check <<<"${KEL_E2E_VERIFY_NEW_CHECK_AT:--60 40}"
# The done view's "OK" tile and its table's first row.
read -ra ok_tile <<<"${KEL_E2E_VERIFY_OK_TILE_AT:-95 100}"
read -ra first_row <<<"${KEL_E2E_VERIFY_FIRST_ROW_AT:-340 172}"
# The setup's checksums card "Change…" menu button.
read -ra change_checksums <<<"${KEL_E2E_VERIFY_CHANGE_CHECKSUMS_AT:-355 350}"
# The setup's folder card "Change…" button, from the right edge.
read -ra change_folder <<<"${KEL_E2E_VERIFY_CHANGE_FOLDER_AT:--144 350}"

clipboard_is() { [[ $(xclip -o -selection clipboard 2>/dev/null) == "$1" ]]; }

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

# The statuses of a report, one a line, sorted and counted ("1 changed").
report_statuses() {
  python3 - "$1" <<'PY'
import collections, csv, sys
rows = list(csv.reader(open(sys.argv[1], newline="")))
counts = collections.Counter(row[0] for row in rows[1:] if row)
for status, n in sorted(counts.items()):
    print(n, status)
PY
}

fresh_home verify
photos=$work/Photos
mkdir -p "$photos/sub" "$work/Empty"
printf 'stays the same\n' >"$photos/same.txt"
printf 'will change\n' >"$photos/changed.txt"
printf 'will go\n' >"$photos/gone.txt"
printf 'kept below\n' >"$photos/sub/kept.txt"
printf 'will be locked\n' >"$photos/sub/locked.txt"
"$kelvane" scan --checksums "$photos" >/dev/null 2>&1 || fail "kelvane scan of Photos failed"
printf 'has changed\n' >"$photos/changed.txt"
rm "$photos/gone.txt"
printf 'new here\n' >"$photos/new.txt"
((can_deny)) && chmod 000 "$photos/sub/locked.txt"
mkdir -p "$work/Broken"
printf 'alpha\n' >"$work/Broken/a.txt"
{ sha256sum "$work/Broken/a.txt" | sed 's| .*|  a.txt|'; echo 'this is not a checksum'; } \
  >"$work/Broken/Broken.sha256"
list=$(list_field id | head -1)

start_on_list "$list"
start_app
main=$(visible_window Photos)
[[ -n $main ]] || { fail "verify: no main window"; exit 1; }
wait_screen_settled 20

# Ctrl+Alt+V: the window, filled from the open list.
press "$main" ctrl+alt+v
verify=$(visible_window "Verify Files")
if [[ -z $verify ]]; then
  fail "verify: Ctrl+Alt+V showed no Verify Files window"
else
  wait_screen_settled 20
  shoot verify-setup
  before=$(screen_sum)
  press "$verify" Return
  wait_screen_settled 60 "$before" || fail "verify: Return changed nothing"
  shoot verify-done

  # The OK tile: the OK rows join the table.
  before=$(screen_sum)
  click "$verify" "${ok_tile[@]}"
  wait_screen_settled 20 "$before" || fail "verify: the OK tile changed nothing"
  shoot verify-ok-rows
  # Right-click on the first row, "Copy Path" (the second item).
  if open_popup right_click "$verify" "${first_row[@]}"; then
    xdotool key Down Down Return
    wait_until 20 no_popup
    wait_until 10 clipboard_is "changed.txt" ||
      fail "verify: Copy Path copied \"$(xclip -o -selection clipboard 2>/dev/null)\""
  else
    fail "verify: no menu on the first row"
  fi

  # The report, exported and compared with the tool's.
  "${unprivileged[@]}" "$kelvane" verify --list "$list" "$photos" --report "$work/tool.csv" \
    >/dev/null 2>&1
  if ((can_deny)); then
    # Every status, each once but ok: "4 files need a look".
    statuses=$(report_statuses "$work/tool.csv" | grep -v ' ok$' | sed 's/ .*//' | sort -u)
    [[ $statuses == 1 && $(report_statuses "$work/tool.csv" | grep -vc ' ok$') == 4 ]] ||
      fail "verify: the check's statuses are $(report_statuses "$work/tool.csv" | tr '\n' ' ')"
  fi
  open_popup click "$verify" "${save_menu[@]}" || fail "verify: no Save menu"
  # The first item, "Export Report…".
  xdotool key Down Return
  if choose_in_panel "Export Report" "$work/window.csv"; then
    wait_file 30 "$work/window.csv" || fail "verify: no report written"
    cmp -s "$work/window.csv" "$work/tool.csv" ||
      { fail "verify: the report differs from the tool's"; diff "$work/window.csv" "$work/tool.csv" >&2; }
  fi

  before=$(screen_sum)
  click "$verify" "${new_check[@]}"
  wait_screen_settled 20 "$before" || fail "verify: New Check changed nothing"
  shoot verify-new-check

  # An empty folder: the question; Esc leaves the setup as it was.
  click "$verify" "${change_folder[@]}"
  if choose_in_panel "Choose the folder to check\\." "$work/Empty"; then
    wait_screen_settled 20
    setup=$(screen_sum)
    press "$verify" Return
    question=$(visible_window "Verify this folder\\?" 30)
    if [[ -z $question ]]; then
      fail "verify: an empty folder brought no question"
    else
      wait_screen_settled 10
      shoot verify-question
      press "$question" Escape
      wait_hidden "Verify this folder\\?" || fail "verify: Esc left the question open"
      wait_screen_settled 10
      [[ $(screen_sum) == "$setup" ]] || fail "verify: Esc on the question changed the window"
      # Again, and "Verify Anyway" (the second button) runs.
      press "$verify" Return
      question=$(visible_window "Verify this folder\\?" 30)
      [[ -n $question ]] || fail "verify: no question the second time"
      press "$question" Tab
      xdotool key space
      wait_hidden "Verify this folder\\?" || fail "verify: the question stayed open"
      wait_screen_settled 60 "$setup" || fail "verify: Verify Anyway ran nothing"
      shoot verify-anyway
    fi
  fi

  # A checksum file with a malformed line.
  before=$(screen_sum)
  click "$verify" "${new_check[@]}"
  wait_screen_settled 20 "$before"
  if open_popup click "$verify" "${change_checksums[@]}"; then
    # The list, then "Choose a Checksum File…".
    xdotool key Down Down Return
    if choose_in_panel "Choose a checksum file .*" "$work/Broken/Broken.sha256"; then
      wait_screen_settled 20
      before=$(screen_sum)
      press "$verify" Return
      wait_screen_settled 60 "$before" || fail "verify: the malformed file ran nothing"
      shoot verify-skipped-lines
    else
      shoot verify-checksum-panel
    fi
  else
    fail "verify: no checksum menu"
  fi
fi

quit_app verify "$main"

# --- Closing the window while a check runs -----------------------------------

# The check waits at its test gate before its first file until the path
# lets it go on.
gate=$(gate_folder verify)
export KEL_TEST_GATE_VERIFY=$gate
start_app
unset KEL_TEST_GATE_VERIFY
main=$(visible_window Photos)
if [[ -n $main ]]; then
  wait_screen_settled 20
  press "$main" ctrl+alt+v
  verify=$(visible_window "Verify Files")
  if [[ -n $verify ]]; then
    wait_screen_settled 20
    press "$verify" Return
    if gate_reached "$gate" 1; then
      wait_screen_settled 10
      shoot verify-close-running
      press "$verify" ctrl+w
      wait_hidden "Verify Files" || fail "close: Ctrl+W left the window open"
      # The check still waits at its gate: the main window answers all
      # the same, and the window comes back at its setup, where Return
      # starts a new check.
      press "$main" ctrl+alt+v
      verify=$(visible_window "Verify Files")
      if [[ -n $verify ]]; then
        wait_screen_settled 20
        shoot verify-close-reopened
        gate_open "$gate" 1
        press "$verify" Return
        gate_reached "$gate" 2 || fail "close: the window came back, but Return started no check"
        gate_open "$gate" 2
        wait_screen_settled 30
        shoot verify-close-new-check
      else
        fail "close: Ctrl+Alt+V didn't show the window again"
      fi
    else
      fail "close: the check never reached its gate"
    fi
  else
    fail "close: Ctrl+Alt+V showed no Verify Files window"
  fi
  gate_open "$gate" 1
  gate_open "$gate" 2
  quit_app close "$main"
else
  fail "close: no main window"
fi
exit $((failures > 0))
