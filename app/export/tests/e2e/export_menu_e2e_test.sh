#!/usr/bin/env bash
# The toolbar's export menu as a user meets it, under a virtual X display.
# A folder "Odd names" whose file names hold a space, a comma, a double
# quote, a newline and a Latin-1 byte is scanned; then, from the arrow of
# the Export button:
# - "CSV…": the save panel reads "Export as CSV" and proposes
#   "Odd names.csv", taken as it is; the file equals `kelvane export LIST
#   --format csv --columns <the window's columns>` byte for byte;
# - "Excel Workbook…" onto an existing workbook: openpyxl (the system's
#   Python) reads the new rows, the file keeps its mode, no ".partial" file
#   is left beside it and no "Export-*" folder in the temporary directory;
# - "Copy List": the clipboard (`xclip -o -selection clipboard`) equals
#   `kelvane export LIST --format tsv --output -` of the same columns;
# - Ctrl+P and Return in the print dialog print the list to a PDF file whose
#   text (pdftotext) names the files.
# Then a list of 5,000 rows, each export held at the program's test gate
# (model/TestGate.h) once its first rows are read, so the path acts while it
# runs on any machine: the Excel export shows "Exporting Excel…" and the
# count in the status bar, Cancel leaves no file, no alert and no count
# toward the review request; a CSV export whose folder is removed while it
# runs ends in one alert "The list couldn't be exported.". A screenshot
# after each step goes to OUTPUT-DIR.
#
#   bash app/export/tests/e2e/export_menu_e2e_test.sh KELVANE-APP KELVANE OUTPUT-DIR
#
# Exits 77 (skipped) only when Xvfb, the X tools, xclip, python3 or the
# poppler tools are missing.
set -uo pipefail
source "$(dirname "$0")/../../../shell/tests/e2e/e2e_helpers.sh"
e2e_begin "app kelvane out" "python3 xclip pdftotext" "$@"

# Where the controls are, in the window's own coordinates at its first size
# (1240 × 780): the Export button's arrow (the toolbar's right end) and the
# export progress row's Cancel button (the status bar's right end).
read -ra export_arrow <<<"${KEL_E2E_EXPORT_ARROW:--265 36}"
read -ra progress_cancel <<<"${KEL_E2E_PROGRESS_CANCEL:--40 -12}"
# The window's columns as `kelvane columns` names them.
columns=name,date,kind,size,path

# Opens the export menu from the arrow and picks its item N (1: Excel
# Workbook…, 2: CSV…, …, 8: Copy List).
# export_menu WINDOW N
export_menu() {
  open_popup click "$1" "${export_arrow[@]}" || { fail "the export menu didn't open"; return 1; }
  local keys=()
  for _ in $(seq "$2"); do keys+=(Down); done
  xdotool key "${keys[@]}" Return
}

# The id of the newest list named NAME.
list_named() {
  "$kelvane" lists --json 2>/dev/null | python3 -c '
import json, sys
print(next(e["id"] for e in json.load(sys.stdin) if e["name"] == sys.argv[1]))' "$1"
}

fresh_home export-menu
# Counts grouped as an English reader reads them ("1,234 of 200,000"), in
# the program and the command line alike.
export LANG=en_US.UTF-8
# The program's own temporary folders go here, so none can hide among others.
export TMPDIR=$work/tmp
mkdir -p "$TMPDIR"
odd=$work/Odd\ names
mkdir -p "$odd"
printf 'one\n' >"$odd/a file.txt"
printf 'two\n' >"$odd/a,comma.txt"
printf 'three\n' >"$odd/quo\"te.txt"
printf 'four\n' >"$odd/$(printf 'new\nline.txt')"
printf 'five\n' >"$odd/$(printf 'caf\xe9.txt')"
printf 'six\n' >"$odd/plain.txt"
"$kelvane" scan "$odd" >/dev/null 2>&1 || fail "scan of the odd names"
odd_list=$(list_named "Odd names")
odd_rows=$(list_field rows | head -1)
destination=$work/out
mkdir -p "$destination"
start_on_list "$odd_list"

cd "$destination" || exit 1
start_app
main=$(visible_window "Odd names")
if [[ -z $main ]]; then
  fail "export menu: no window"; cat "$home/app.log" >&2
else
  wait_screen_settled 30
  shoot menu-list

  # CSV… with the proposed name, in the folder the panel starts in.
  export_menu "$main" 2
  panel=$(visible_window "Export as CSV")
  if [[ -z $panel ]]; then
    fail "CSV…: no panel titled \"Export as CSV\""
  else
    wait_screen_settled 10
    shoot menu-csv-panel
    press "$panel" Return
    wait_job "Exporting CSV…" finished
    csv=$(find "$destination" "$HOME" -maxdepth 1 -name 'Odd names.csv' 2>/dev/null | head -1)
    if [[ -z $csv ]]; then
      fail "CSV…: no \"Odd names.csv\" was written"
    else
      wait_hidden "Export as CSV" || fail "the CSV panel stayed open"
      "$kelvane" export "$odd_list" --format csv --columns "$columns" --output "$work/cli.csv" \
        >/dev/null 2>&1 || fail "kelvane export --format csv"
      cmp "$csv" "$work/cli.csv" || {
        fail "the CSV differs from the command line's"
        diff <(cat -A "$csv") <(cat -A "$work/cli.csv") | head -10 >&2
      }
    fi
  fi

  # Excel Workbook… onto an existing file.
  workbook=$destination/Existing.xlsx
  printf 'an earlier workbook' >"$workbook"
  chmod 640 "$workbook"
  export_menu "$main" 1
  panel=$(visible_window "Export as Excel Workbook")
  if [[ -z $panel ]]; then
    fail "Excel Workbook…: no panel titled \"Export as Excel Workbook\""
  else
    press "$panel" ctrl+a
    type_text "$panel" "$workbook"
    wait_screen_settled 10
    before=$(screen_sum)
    press "$panel" Return
    # The panel asks before replacing; its default answer is No.
    wait_screen_settled 20 "$before"
    shoot menu-xlsx-replace
    xdotool key --clearmodifiers alt+y
    wait_hidden "Export as Excel Workbook" || fail "the Excel panel stayed open"
    wait_job "Exporting Excel…" finished || fail "the workbook export didn't end"
    [[ $(stat -c %a "$workbook") == 640 ]] || fail "the workbook's mode is $(stat -c %a "$workbook")"
    find "$destination" -name '*.partial' | grep -q . && fail "a .partial file was left"
    find "$TMPDIR" -maxdepth 1 -name 'Export-*' | grep -q . && fail "an Export-* folder was left"
    /usr/bin/python3 - "$workbook" "$odd_rows" <<'PY' || fail "the workbook doesn't read back"
import sys
import openpyxl
sheet = openpyxl.load_workbook(sys.argv[1]).worksheets[0]
rows = [[c.value for c in row] for row in sheet.iter_rows()]
assert len(rows) == int(sys.argv[2]) + 1, (len(rows), sys.argv[2])
names = {row[0] for row in rows[1:]}
for name in ("a file.txt", "a,comma.txt", 'quo"te.txt', "new\nline.txt", "caf\ufffd.txt"):
    assert name in names, (name, names)
print("workbook: %d rows under %s" % (len(rows) - 1, rows[0]))
PY
  fi

  # Copy List: the clipboard holds the view as tab-separated text.
  export_menu "$main" 8
  wait_job "Copying…" finished || fail "Copy List didn't end"
  xclip -o -selection clipboard >"$work/clipboard.tsv" 2>/dev/null || fail "Copy List: no clipboard"
  "$kelvane" export "$odd_list" --format tsv --columns "$columns" --output - \
    >"$work/cli.tsv" 2>/dev/null || fail "kelvane export --format tsv"
  cmp "$work/clipboard.tsv" "$work/cli.tsv" || {
    fail "the clipboard differs from the command line's TSV"
    diff <(cat -A "$work/clipboard.tsv") <(cat -A "$work/cli.tsv") | head -10 >&2
  }

  # Ctrl+P: the print dialog prints to a PDF file without a printer.
  if print_to_pdf "$main" menu-print-dialog 60 "$destination"; then
    text=$(pdftotext "$printed" - 2>/dev/null)
    grep -q "a,comma.txt" <<<"$text" || fail "print: the PDF doesn't name a,comma.txt"
    grep -q "Odd names" <<<"$text" || fail "print: the PDF has no title"
  fi
  find "$TMPDIR" -maxdepth 1 -name 'Export-*' | grep -q . && fail "printing left an Export-* folder"
  grep -q "kelvane\[alert\]" "$home/app.log" && fail "an alert was shown: $(grep "kelvane\[alert\]" "$home/app.log")"
  quit_app "export menu" "$main"
fi
exported=$(pref KelReviewSuccessfulExports)
[[ $exported == 2 ]] || fail "two exports counted as $exported"

# 5,000 rows, five batches of reads: each export is held at the gate after
# the first, however fast the machine.
big=$work/Big
python3 - "$big" <<'PY'
import os, sys
root = sys.argv[1]
for folder in range(20):
    path = os.path.join(root, "part %03d" % folder)
    os.makedirs(path)
    for i in range(249):
        open(os.path.join(path, "file %06d.txt" % (folder * 1000 + i)), "w").close()
PY
"$kelvane" scan "$big" >/dev/null 2>&1 || fail "scan of 5,000 files"
big_list=$(list_named Big)
big_rows=$(list_field rows | head -1)
[[ $big_rows == 5000 ]] || fail "the big list has $big_rows rows"
start_on_list "$big_list"
# Each export waits at the gate once its first rows are read.
gate=$(gate_folder export)
KEL_TEST_GATE_EXPORT=$gate start_app
main=$(visible_window Big)
if [[ -z $main ]]; then
  fail "5,000 rows: no window"; tail -20 "$home/app.log" >&2
else
  wait_screen_settled 60
  export_menu "$main" 1
  panel=$(visible_window "Export as Excel Workbook")
  if [[ -z $panel ]]; then
    fail "5,000 rows: no Excel panel"
  else
    press "$panel" ctrl+a
    type_text "$panel" "$destination/Big.xlsx"
    press "$panel" Return
    wait_hidden "Export as Excel Workbook" || fail "the Excel panel stayed open"
    gate_reached "$gate" 1 || fail "the Excel export never reached its gate"
    # The progress row shows the count read so far (refreshed every 0.1 s).
    wait_screen_settled 20
    shoot menu-big-progress
    # While it runs the menu stays shut.
    before=$(screen_sum)
    click "$main" "${export_arrow[@]}"
    wait_screen_settled 10 "$before"
    popup_shown && fail "the export menu opened while an export runs"
    shoot menu-big-disabled
    # Pressed and released as a hand does.
    click "$main" "${progress_cancel[@]}"
    wait_log 30 "kelvane[export] Exporting Excel… cancelling" || fail "the click on Cancel didn't reach the job"
    gate_open "$gate" 1
    # The rows already read are written out before the job stops.
    wait_job "Exporting Excel…" cancelled || fail "Cancel didn't end the Excel export"
    wait_screen_settled 20
    shoot menu-big-cancelled
    [[ -e $destination/Big.xlsx ]] && fail "Cancel left Big.xlsx"
    find "$destination" -name '*.partial' | grep -q . && fail "Cancel left a .partial file"
    find "$TMPDIR" -maxdepth 1 -name 'Export-*' | grep -q . && fail "Cancel left an Export-* folder"
    grep -q "kelvane\[alert\]" "$home/app.log" && fail "Cancel showed an alert: $(grep "kelvane\[alert\]" "$home/app.log")"
  fi

  # A CSV export whose folder goes away while it runs.
  gone=$work/gone
  mkdir -p "$gone"
  export_menu "$main" 2
  panel=$(visible_window "Export as CSV")
  if [[ -z $panel ]]; then
    fail "folder removed: no CSV panel"
  else
    press "$panel" ctrl+a
    type_text "$panel" "$gone/Big.csv"
    press "$panel" Return
    wait_hidden "Export as CSV" || fail "the CSV panel stayed open"
    gate_reached "$gate" 2 || fail "the CSV export never reached its gate"
    rm -rf "$gone"
    gate_open "$gate" 2
    if wait_log 120 "The list couldn't be exported."; then
      wait_job "Exporting CSV…" failed
      wait_screen_settled 20
      shoot menu-big-folder-gone
      [[ $(grep -c "kelvane\[alert\]" "$home/app.log") == 1 ]] || fail "not one alert: $(grep "kelvane\[alert\]" "$home/app.log")"
      # OK, the alert's default button (the alert has the focus).
      alert=$(xdotool getwindowfocus 2>/dev/null)
      xdotool key --clearmodifiers Return
      [[ -n $alert && $alert != "$main" ]] && wait_until 20 window_unmapped "$alert"
    else
      fail "no alert after the folder went away"
    fi
  fi
  quit_app "5,000 rows" "$main"
fi
# This run started from fresh preferences: nothing may have been counted.
exported=$(pref KelReviewSuccessfulExports)
[[ $exported == null ]] || fail "a cancelled or failed export was counted ($exported)"

if ((failures > 0)); then
  echo "$failures failure(s)"
  exit 1
fi
echo "export menu: all steps passed"
