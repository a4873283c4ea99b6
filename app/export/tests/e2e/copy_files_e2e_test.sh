#!/usr/bin/env bash
# Copying the checked files into a folder as a user does, under a virtual
# X display: a fixture of dated photos and documents (one name in two
# folders) scanned through the Scan button; every row checked from the row
# menu; "Export Files to Folder…" from the File menu with the saved
# choices "By date modified", "Month and year", "Skip the file"; Return
# for "Choose Folder…", the destination typed into the folder panel. The
# copy must equal `kelvane copy LIST OTHER --organize modified --dates
# month` (diff -r) and leave no hidden temporary names; a second copy into
# the same folder skips every file and "Show in File Manager" reaches a
# stand-in xdg-open first on PATH. Ctrl+P and Return in the print dialog
# print the one-page PDF table (A4 landscape) to a file. A source deleted
# after the scan fails alone, with nothing half-copied left. Screenshots in
# OUTPUT-DIR.
#
#   bash app/export/tests/e2e/copy_files_e2e_test.sh KELVANE-APP KELVANE OUTPUT-DIR
#
# Run by hand (its fixed waits are not meant for a loaded machine). Exits
# 77 (skipped) only when Xvfb, the X tools or python3 are missing.
set -uo pipefail
app=$1 kelvane=$2 out=$3
here=$(cd "$(dirname "$0")" && pwd)
shell_e2e=$(cd "$here/../../../shell/tests/e2e" && pwd)
here=$shell_e2e
mkdir -p "$out"
source "$shell_e2e/e2e_helpers.sh"
command -v python3 >/dev/null || { echo "SKIP: python3 is not installed"; exit 77; }

scan_face=(40 36)
table_row=(700 160)
scan_panel="Choose folders or files to list\\."
copy_panel="Choose the folder to copy the files into\\."

fake_bin=$work/bin
mkdir -p "$fake_bin"
calls=$work/xdg-open.calls
cat >"$fake_bin/xdg-open" <<SCRIPT
#!/bin/sh
printf '%s\n' "\$1" >>"$calls"
SCRIPT
chmod +x "$fake_bin/xdg-open"
export PATH=$fake_bin:$PATH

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

# "Export Files to Folder…", the File menu's second item.
export_files_to_folder() {
  press "$1" alt+f
  sleep 0.5
  xdotool key Down Return
  sleep 0.7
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
  panel=$(visible_window "$scan_panel")
  press "$panel" ctrl+a
  type_text "$panel" "$fixture"
  press "$panel" Return
  sleep 0.5
  [[ $(visible_now "$scan_panel") == 0 ]] || press "$panel" Return
  for _ in $(seq 300); do
    states=$(list_field state)
    [[ -n $states ]] && ! grep -q scanning <<<"$states" && break
    sleep 0.1
  done
  sleep 1
  list=$(list_field id | head -1)

  # Every row selected, then "Check" from the row menu.
  click "$main" "${table_row[@]}"
  press "$main" ctrl+a
  xdotool mousemove --sync --window "$main" "${table_row[@]}" click 3
  sleep 0.7
  for _ in $(seq 7); do xdotool key Down; done
  xdotool key Return
  sleep 0.7

  export_files_to_folder "$main"
  sheet=$(visible_window "Copy Files to a Folder")
  if [[ -z $sheet ]]; then
    fail "copy: no sheet"
  else
    shoot copy-sheet
    press "$sheet" Return
    panel=$(visible_window "$copy_panel")
    if [[ -z $panel ]]; then
      fail "copy: no folder panel"
    else
      press "$panel" ctrl+a
      type_text "$panel" "$destination"
      press "$panel" Return
      sleep 2
      shoot copy-summary
      "$kelvane" copy "$list" "$other" --organize modified --dates month >/dev/null 2>&1 ||
        fail "copy: kelvane copy failed"
      diff -r "$destination" "$other" >/dev/null || fail "copy: differs from kelvane copy"
      [[ $(find "$destination" -type f | wc -l) == 4 ]] ||
        fail "copy: $(find "$destination" -type f | wc -l) files, not 4"
      no_temporaries "$destination" || fail "copy: hidden temporary names left"
      xdotool key Return  # OK
      sleep 0.5

      # Again into the same folder: every file skipped; then Show in File Manager.
      export_files_to_folder "$main"
      sheet=$(visible_window "Copy Files to a Folder")
      press "$sheet" Return
      panel=$(visible_window "$copy_panel")
      press "$panel" ctrl+a
      type_text "$panel" "$destination"
      press "$panel" Return
      sleep 2
      shoot copy-skipped
      xdotool key Tab space
      sleep 1
      [[ -s $calls ]] || fail "show in file manager: xdg-open was not called"
      diff -r "$destination" "$other" >/dev/null || fail "skip: the copy changed"
    fi
  fi

  # Ctrl+P prepares the PDF table and opens the print dialog; without a
  # printer it prints to a PDF file.
  xdotool key Escape
  sleep 0.5
  touch "$work/before-print"
  press "$main" ctrl+p
  printing=$(visible_window "Print")
  if [[ -z $printing ]]; then
    fail "print: no print dialog"
  else
    shoot print-dialog
    press "$printing" Return
    sleep 2
    printed=$(find "$HOME" "$PWD" -maxdepth 1 -name '*.pdf' -newer "$work/before-print" | head -1)
    if [[ -z $printed ]]; then
      fail "print: no PDF file"
    elif command -v pdfinfo >/dev/null; then
      pdfinfo "$printed" | grep -q '^Pages: *1$' || fail "print: $(pdfinfo "$printed" | grep Pages)"
      pdfinfo "$printed" | grep -q 'Page size: *841.89 x 595.28' || fail "print: not A4 landscape"
      rm -f "$printed"
    fi
  fi

  # A source deleted after the scan: the others are copied and the alert
  # (a warning) names the one that failed.
  rm -f "$fixture/docs/report.txt"
  third=$work/third
  mkdir -p "$third"
  export_files_to_folder "$main"
  sheet=$(visible_window "Copy Files to a Folder")
  if [[ -z $sheet ]]; then
    fail "failure: no sheet"
  else
    press "$sheet" Return
    panel=$(visible_window "$copy_panel")
    press "$panel" ctrl+a
    type_text "$panel" "$third"
    press "$panel" Return
    sleep 2
    shoot copy-failure
    [[ $(find "$third" -type f | wc -l) == 3 ]] ||
      fail "failure: $(find "$third" -type f | wc -l) files copied, not 3"
    no_temporaries "$third" || fail "failure: hidden temporary names left"
    xdotool key Return
    sleep 0.5
  fi
  quit_app copy "$main"
fi

if ((failures > 0)); then
  echo "$failures failure(s); screenshots in $out"
  exit 1
fi
echo "copy files e2e passed; screenshots in $out"
