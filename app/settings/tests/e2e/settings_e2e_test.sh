#!/usr/bin/env bash
# The settings window as a user meets it, under a virtual X display: a
# folder holding a 12,345-byte file is scanned by the command line and
# the window starts on that list. Ctrl+, opens Settings on General (nothing
# stored yet); three Down presses on "Show sizes in" choose "MB", which
# "SizeFormat" then holds (3) and the list's size column shows at once.
# Tab walks to "Manage…", Space presses it: the window shows Storage and
# "SettingsTab" holds "storage"; closed with Ctrl+W and opened again, it
# shows Storage again. There, on a library of two tracked folders (A with
# two scans, the biggest, and Sizes) and a plain list of two files, the
# keyboard selects A and its newest scan (Home, Right, Shift+Down), Tab
# reaches "Delete…" and the question's "Delete" is pressed: `kelvane
# lists` no longer shows A's scans, and the library file shrinks as the
# compaction gives the space back. Ctrl+Shift+Tab twice shows Profiles,
# on Default: Photos is duplicated twice (" copy", " copy 2", each right
# under it), the first copy deleted through its question, Photos renamed
# in the editor and the built-ins restored (its name comes back), and "Use
# for Next Scan" on Photos makes it the next scan's profile for one scan of
# the window only. A screenshot of each step goes to OUTPUT-DIR.
#
#   bash app/settings/tests/e2e/settings_e2e_test.sh KELVANE-APP KELVANE OUTPUT-DIR
#
# Exits 77 (skipped) only when Xvfb, the X tools or python3 are missing.
set -uo pipefail
source "$(dirname "$0")/../../../shell/tests/e2e/e2e_helpers.sh"
e2e_begin "app kelvane out" "python3" "$@"

# The library file with its log, in bytes.
library_bytes() {
  local total=0 f
  for f in "$XDG_DATA_HOME/Kelvane/Library.sqlite" "$XDG_DATA_HOME/Kelvane/Library.sqlite-wal"; do
    [[ -e $f ]] && total=$((total + $(stat -c %s "$f")))
  done
  echo "$total"
}
library_smaller_than() { (($(library_bytes) < $1)); }
no_list_named() { ! list_has name "$1"; }

# The names of the stored presets, in order, one a line.
preset_names() {
  pref ScanProfiles | python3 -c 'import json, sys; [print(p["name"]) for p in json.load(sys.stdin) or []]'
}
names_are() { [[ $(preset_names | tr '\n' '|') == "$1" ]]; }
builtins='Default|Photos|Videos|Music|Documents|Quick inventory|Full audit|'
photos_id='"A7B00000-0000-4000-8000-000000000002"'
default_id='"A7B00000-0000-4000-8000-000000000001"'

fresh_home settings
folder=$work/Sizes
mkdir -p "$folder"
head -c 12345 /dev/zero >"$folder/twelve.bin"
mkdir -p "$work/A" "$work/Files"
for i in $(seq 400); do printf '%s\n' "$i" >"$work/A/file-$i.txt"; done
printf 'one\n' >"$work/Files/one.txt"
printf 'two\n' >"$work/Files/two.txt"
"$kelvane" scan "$work/A" >/dev/null 2>&1 || fail "kelvane scan of A failed"
"$kelvane" scan "$work/A" >/dev/null 2>&1 || fail "kelvane second scan of A failed"
"$kelvane" scan "$work/Files/one.txt" "$work/Files/two.txt" >/dev/null 2>&1 || fail "kelvane scan of two files failed"
"$kelvane" scan "$folder" >/dev/null 2>&1 || fail "kelvane scan of Sizes failed"
list=$(list_field id | head -1)
start_on_list "$list"

start_app
main=$(visible_window Sizes)
if [[ -z $main ]]; then
  fail "settings: no window titled Sizes"
  cat "$home/app.log" >&2
else
  wait_screen_settled 10
  shoot settings-list-automatic

  # Ctrl+, opens Settings on General.
  press "$main" ctrl+comma
  settings=$(visible_window Settings)
  if [[ -z $settings ]]; then
    fail "settings: Ctrl+, showed no window titled Settings"
  else
    [[ $(pref SettingsTab) == null ]] || fail "settings: SettingsTab is $(pref SettingsTab) before any choice"
    wait_screen_settled 10
    shoot settings-general

    # "Show sizes in" has the keyboard: Automatic, Bytes, KB, MB.
    for _ in 1 2 3; do press "$settings" Down; done
    wait_pref SizeFormat "value == 3" || fail "settings: SizeFormat is $(pref SizeFormat), not 3"
    wait_screen_settled 10
    shoot settings-general-mb
    echo "e2e-settings-general-mb.png should show \"MB\" in \"Show sizes in\" and the list's size as \"0 MB\" (\"12 KB\" in e2e-settings-list-automatic.png)"

    # Tab to "Manage…": the toggle, the two pop-ups, the button.
    for _ in 1 2 3 4; do press "$settings" Tab; done
    press "$settings" space
    wait_pref SettingsTab "value == 'storage'" ||
      fail "settings: Manage… left SettingsTab at $(pref SettingsTab)"
    wait_screen_settled 10
    shoot settings-storage
    echo "e2e-settings-storage.png should show the Storage tab: \"Library uses …\" and the folder Sizes"

    # Closed and opened again: Storage.
    press "$settings" ctrl+w
    wait_until 20 window_unmapped "$settings" || fail "settings: Ctrl+W left the window open"
    press "$main" ctrl+comma
    settings=$(visible_window Settings)
    [[ -n $settings ]] || fail "settings: Ctrl+, didn't open the window again"
    wait_screen_settled 10
    shoot settings-storage-again
    [[ $(pref SettingsTab) == '"storage"' ]] || fail "settings: SettingsTab is $(pref SettingsTab) after reopening"

    # A and its newest scan, then "Delete…" and the question's "Delete".
    before=$(library_bytes)
    press "$settings" Home
    press "$settings" Right
    press "$settings" shift+Down
    wait_screen_settled 10
    shoot settings-storage-selected
    press "$settings" Tab
    press "$settings" space
    if confirm_destructive "Delete"; then
      wait_until 30 no_list_named A || fail "settings: A's scans are still listed: $(list_field name | tr '\n' ' ')"
      list_has name Sizes || fail "settings: the scan of Sizes went too"
      wait_until 60 library_smaller_than "$before" ||
        fail "settings: the library stayed at $(library_bytes) bytes (was $before)"
      wait_screen_settled 10
      shoot settings-storage-freed
      echo "e2e-settings-storage-freed.png should read \"Freed …\" under the outline, A gone from it"
    fi

    # --- Profiles -----------------------------------------------------------
    press "$settings" ctrl+shift+Tab
    press "$settings" ctrl+shift+Tab
    wait_pref SettingsTab "value == 'profiles'" || fail "profiles: the tab is $(pref SettingsTab)"
    wait_screen_settled 10
    # The list has the keyboard, on Default: Down is Photos; Tab reaches the
    # duplicate button.
    press "$settings" Down
    press "$settings" Tab
    press "$settings" space
    wait_until 20 names_are "Default|Photos|Photos copy|${builtins#Default|Photos|}" ||
      fail "profiles: after one duplicate: $(preset_names | tr '\n' '|')"
    press "$settings" shift+Tab
    press "$settings" Up
    press "$settings" Tab
    press "$settings" space
    wait_until 20 names_are "Default|Photos|Photos copy 2|Photos copy|${builtins#Default|Photos|}" ||
      fail "profiles: after two duplicates: $(preset_names | tr '\n' '|')"
    wait_screen_settled 10
    shoot settings-profiles-copies
    # "Photos copy" is under "Photos copy 2"; Tab Tab is the delete button.
    press "$settings" shift+Tab
    press "$settings" Down
    press "$settings" Tab
    press "$settings" Tab
    press "$settings" space
    if confirm_destructive "Delete"; then
      wait_until 20 names_are "Default|Photos|Photos copy 2|${builtins#Default|Photos|}" ||
        fail "profiles: after the delete: $(preset_names | tr '\n' '|')"
    fi
    # Photos (two up from where the delete left the selection, on the next
    # scan's Default) renamed in the editor: Tab passes the bar's three
    # buttons to the name field.
    press "$settings" shift+Tab
    press "$settings" shift+Tab
    press "$settings" Home
    press "$settings" Down
    for _ in 1 2 3 4; do press "$settings" Tab; done
    type_text "$settings" "Pictures"
    wait_until 20 names_are "Default|Pictures|Photos copy 2|${builtins#Default|Photos|}" ||
      fail "profiles: after renaming: $(preset_names | tr '\n' '|')"
    wait_screen_settled 10
    shoot settings-profiles-renamed
    # "More" (one back from the name field) ▸ "Restore Built-in Profiles".
    press "$settings" shift+Tab
    open_popup xdotool key space || fail "profiles: More opened no menu"
    xdotool key Down Return
    wait_until 20 no_popup
    wait_until 20 names_are "${builtins}Photos copy 2|" ||
      fail "profiles: after restoring: $(preset_names | tr '\n' '|')"
    wait_screen_settled 10
    shoot settings-profiles-restored
    echo "e2e-settings-profiles-restored.png should show Photos selected with its name back in the editor"
    # "Use for Next Scan": the menu gave the keyboard back to "More"; past
    # the new editor's name and icon.
    for _ in 1 2 3; do press "$settings" Tab; done
    press "$settings" space
    wait_pref LastScanProfile "value == $photos_id" ||
      fail "profiles: Use for Next Scan left LastScanProfile at $(pref LastScanProfile)"
    wait_screen_settled 10
    shoot settings-profiles-next-scan
    # A scan through the window uses Photos once, then Default again (the
    # settings window, over the Scan button, is closed first).
    press "$settings" ctrl+w
    wait_until 20 window_unmapped "$settings" || fail "profiles: Ctrl+W left Settings open"
    mkdir -p "$work/Mixed"
    printf 'text\n' >"$work/Mixed/notes.txt"
    if scan_with_button "$main" "$work/Mixed"; then
      wait_pref LastScanProfile "value == $default_id" ||
        fail "profiles: after the scan LastScanProfile is $(pref LastScanProfile), not Default's"
    fi
  fi
  quit_app settings "$main"
fi

if ((failures > 0)); then
  echo "$failures failure(s); screenshots in $out"
  exit 1
fi
echo "settings e2e passed; screenshots in $out"
