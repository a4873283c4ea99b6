#!/usr/bin/env bash
# Copying the checked files into a folder as a user does, under a virtual
# X display: a fixture of dated photos and documents (one name in two
# folders) scanned through the Scan button; a search typed, every row it
# shows checked from the row menu, the search cleared; "Export Files to
# Folder…" from the File menu with the saved choices "By date modified",
# "Month and year", "Skip the file"; Return for "Choose Folder…", the
# destination typed into the folder panel. The copy must equal `kelvane
# copy LIST OTHER --search S --organize modified --dates month` (diff -r)
# and leave no hidden temporary names; a second copy into the same folder
# skips every file and "Show in File Manager" reaches a stand-in xdg-open
# first on PATH; a third, with "Keep both" chosen by keyboard, gives the
# names `kelvane copy --conflict keep-both` gives. Ctrl+P and Return in
# the print dialog print the one-page PDF table (A4 landscape) to a file.
# A source deleted after the scan fails alone, with nothing half-copied
# left. Screenshots in OUTPUT-DIR.
#
#   bash app/export/tests/e2e/copy_files_e2e_test.sh KELVANE-APP KELVANE OUTPUT-DIR
#
# Exits 77 (skipped) only when Xvfb, the X tools or python3 are missing.
set -uo pipefail
source "$(dirname "$0")/../../../shell/tests/e2e/e2e_helpers.sh"
e2e_begin "app kelvane out" "python3" "$@"

scan_face=(40 36)
table_row=(700 160)
search_field=(-160 36)
scan_panel="Choose folders or files to list\\."
copy_panel="Choose the folder to copy the files into\\."

fake_xdg_open
calls=$opened

# Choices saved as the sheet saves them: checked items, by date modified,
# folders by month and year, skip existing files.
copy_choices() {
  local data
  data=$(printf '{"conflict":"skip","dateStyle":2,"files":"checked","organize":"byDateModified"}' |
           base64 -w0)
  mkdir -p "$XDG_CONFIG_HOME/Kelvane"
  printf '{"IntroShownVersion": "4", "KelWhatsNewShownVersion": "4.0", "CopyFilesSettings": {"$data": "%s"}}\n' \
    "$data" >"$XDG_CONFIG_HOME/Kelvane/preferences.json"
}

# "Export Files to Folder…", the File menu's eighth item (after Choose
# Folder…, Scan Again, Scan Again With, Verify Files…, Compare, New List from
# Current View… and Export…).
export_files_to_folder() {
  open_popup press "$1" alt+f || { fail "no File menu"; return 1; }
  xdotool key Down Down Down Down Down Down Down Return
  wait_until 20 no_popup
}

# Waits for the end of the Nth copy and for its summary, which has the
# keyboard, and shoots it as SHOT; the summary's window in $summary.
# copy_summary N SHOT
copy_summary() {
  summary=
  wait_job "Copying files…" finished "$1" || { fail "copy $1 didn't end"; return 1; }
  wait_until 20 panel_focused || { fail "no summary after copy $1"; return 1; }
  summary=$(xdotool getwindowfocus 2>/dev/null)
  wait_screen_settled 10
  shoot "$2"
}
# Closes the summary with KEY (Return: OK, Escape).
close_summary() {
  xdotool key "$1"
  [[ -n $summary ]] && { wait_until 20 window_unmapped "$summary" || fail "the summary stayed open"; }
}

no_temporaries() {
  ! find "$1" -name '.*.kel-*' | grep -q .
}

fresh_home copy
copy_choices
fixture=$work/fixture
mkdir -p "$fixture/photos" "$fixture/docs"
printf 'sun\n' >"$fixture/photos/beach.jpg"
printf 'snow\n' >"$fixture/photos/same.jpg"
printf 'memo\n' >"$fixture/docs/same.jpg"
printf 'text\n' >"$fixture/docs/report.txt"
touch -d '2023-03-14 12:00' "$fixture/photos/beach.jpg"
touch -d '2023-12-01 12:00' "$fixture/photos/same.jpg"
touch -d '2024-05-20 12:00' "$fixture/docs/same.jpg" "$fixture/docs/report.txt"
destination=$work/copied
other=$work/other
mkdir -p "$destination"

start_app
main=$(visible_window Kelvane)
if [[ -z $main ]]; then
  fail "copy: no window"; cat "$home/app.log" >&2
else
  click "$main" "${scan_face[@]}"
  choose_in_panel "$scan_panel" "$fixture"
  wait_scans_end 30 || fail "copy: the scan did not end"
  wait_screen_settled 20
  list=$(list_field id | head -1)

  # The rows a search shows, all selected, then "Check" from the row
  # menu; the search is cleared again, and the checks stay.
  click "$main" "${search_field[@]}"
  type_text "$main" same
  wait_pref LastSession 'value and value.get("search") == "same"' || fail "copy: the search didn't apply"
  wait_screen_settled 20
  click "$main" "${table_row[@]}"
  press "$main" ctrl+a
  open_popup right_click "$main" "${table_row[@]}" || fail "copy: no row menu"
  for _ in $(seq 7); do xdotool key Down; done
  xdotool key Return
  wait_until 20 no_popup
  click "$main" "${search_field[@]}"
  press "$main" ctrl+a
  xdotool key BackSpace
  wait_pref LastSession 'value and value.get("search") == ""' || fail "copy: the search wasn't cleared"
  # The keys go to the table again (the search field keeps Alt+F).
  click "$main" 700 500
  wait_screen_settled 20
  shoot copy-checked

  export_files_to_folder "$main"
  sheet=$(visible_window "Copy Files to a Folder")
  if [[ -z $sheet ]]; then
    fail "copy: no sheet"
  else
    wait_screen_settled 10
    shoot copy-sheet
    press "$sheet" Return
    panel=$(visible_window "$copy_panel")
    if [[ -z $panel ]]; then
      fail "copy: no folder panel"
    else
      choose_in_panel "$copy_panel" "$destination"
      copy_summary 1 copy-summary
      "$kelvane" copy "$list" "$other" --search same --organize modified --dates month \
        >/dev/null 2>&1 || fail "copy: kelvane copy failed"
      diff -r "$destination" "$other" >/dev/null || fail "copy: differs from kelvane copy"
      [[ $(find "$destination" -type f | wc -l) == 2 ]] ||
        fail "copy: $(find "$destination" -type f | wc -l) files, not the 2 checked"
      no_temporaries "$destination" || fail "copy: hidden temporary names left"
      close_summary Return  # OK

      # Again into the same folder: every file skipped; then Show in File Manager.
      export_files_to_folder "$main"
      sheet=$(visible_window "Copy Files to a Folder")
      press "$sheet" Return
      choose_in_panel "$copy_panel" "$destination"
      copy_summary 2 copy-skipped
      xdotool key Tab space
      wait_until 20 test -s "$calls" || fail "show in file manager: xdg-open was not called"
      diff -r "$destination" "$other" >/dev/null || fail "skip: the copy changed"

      # Once more with "Keep both", the sheet's fourth choice, by keyboard.
      close_summary Escape
      export_files_to_folder "$main"
      sheet=$(visible_window "Copy Files to a Folder")
      press "$sheet" Tab
      xdotool key Tab Tab Down
      wait_screen_settled 10
      shoot copy-keep-both-sheet
      press "$sheet" Return
      choose_in_panel "$copy_panel" "$destination"
      copy_summary 3 copy-keep-both
      close_summary Return
      "$kelvane" copy "$list" "$other" --search same --organize modified --dates month \
        --conflict keep-both >/dev/null 2>&1 || fail "keep both: kelvane copy failed"
      diff -r "$destination" "$other" >/dev/null || fail "keep both: differs from kelvane copy"
      [[ $(find "$destination" -type f | wc -l) == 4 ]] ||
        fail "keep both: $(find "$destination" -type f | wc -l) files, not 4"
    fi
  fi

  # Ctrl+P prepares the PDF table and opens the print dialog; without a
  # printer it prints to a PDF file.
  if print_to_pdf "$main" print-dialog 60 "$PWD" && command -v pdfinfo >/dev/null; then
    pdfinfo "$printed" | grep -q '^Pages: *1$' || fail "print: $(pdfinfo "$printed" | grep Pages)"
    pdfinfo "$printed" | grep -q 'Page size: *841.89 x 595.28' || fail "print: not A4 landscape"
    rm -f "$printed"
  fi

  # A checked source deleted after the scan: the other is copied and the
  # alert (a warning) names the one that failed.
  rm -f "$fixture/docs/same.jpg"
  third=$work/third
  mkdir -p "$third"
  export_files_to_folder "$main"
  sheet=$(visible_window "Copy Files to a Folder")
  if [[ -z $sheet ]]; then
    fail "failure: no sheet"
  else
    press "$sheet" Return
    choose_in_panel "$copy_panel" "$third"
    copy_summary 4 copy-failure
    [[ $(find "$third" -type f | wc -l) == 1 ]] ||
      fail "failure: $(find "$third" -type f | wc -l) files copied, not 1"
    no_temporaries "$third" || fail "failure: hidden temporary names left"
    close_summary Return
  fi
  quit_app copy "$main"
fi

if ((failures > 0)); then
  echo "$failures failure(s); screenshots in $out"
  exit 1
fi
echo "copy files e2e passed; screenshots in $out"
