#!/usr/bin/env bash
# The export sheet as a user meets it, under a virtual X display: a folder
# of 30 photos and some documents scanned through the Scan button, the
# toolbar's Export button pressed, the Excel card chosen and exported with
# Return through the save panel, then the sheet opened again for a contact
# sheet of five thumbnails per row titled "Trip". The workbook is checked
# against `kelvane export --format xlsx` (headers, row count, frozen
# header, filter, links), the contact sheet with pdfinfo and pdftotext.
# A screenshot after each step goes to OUTPUT-DIR.
#
#   bash app/export/tests/e2e/export_sheet_e2e_test.sh KELVANE-APP KELVANE OUTPUT-DIR
#
# Exits 77 (skipped) only when Xvfb, the X tools, python3, ImageMagick or
# the poppler tools are missing.
set -uo pipefail
source "$(dirname "$0")/../../../shell/tests/e2e/e2e_helpers.sh"
e2e_begin "app kelvane out" "python3 convert pdfinfo pdftotext" "$@"

# Where the controls are, in the window's own coordinates at its first size
# (1240 × 780): the Scan button's face and the Export button's face (the
# toolbar's right end).
scan_face=(40 36)
export_face=(-305 36)
panel_title="Choose folders or files to list\\."

fresh_home export-sheet
launch_extras_seen
fixture=$work/Trip
mkdir -p "$fixture"
for i in $(seq 1 30); do
  convert -size 320x240 "gradient:hsb($((i * 11)),80%,90%)-hsb($((i * 11 + 120)),90%,40%)" \
    "$fixture/photo $i.jpg"
done
for i in 1 2 3; do printf 'notes %s\n' "$i" >"$fixture/notes $i.txt"; done
destination=$work/out
mkdir -p "$destination"

start_app
main=$(visible_window Kelvane)
if [[ -z $main ]]; then
  fail "export sheet: no window"; cat "$home/app.log" >&2
else
  click "$main" "${scan_face[@]}"
  if choose_in_panel "$panel_title" "$fixture"; then
    wait_scans_end 60 || fail "the scan didn't end"
    wait_screen_settled 30
    shoot export-list
    main=$(visible_window "Trip|Kelvane")
    click "$main" "${export_face[@]}"
    sheet=$(visible_window Export)
    [[ -n $sheet ]] || fail "the Export button showed no sheet"
    # Its preview is made in the background.
    wait_screen_settled 30
    shoot export-sheet-opened
    # The Excel card is the first one; it is the saved choice of a new home.
    press "$sheet" Return
    # Cancelling the save panel keeps the sheet open.
    panel=$(visible_window "Export as Excel Workbook")
    [[ -n $panel ]] || fail "Return showed no save panel"
    press "$panel" Escape
    wait_hidden "Export as Excel Workbook" || fail "Escape left the save panel open"
    window_shown "$sheet" || fail "cancelling the save panel closed the sheet"
    press "$sheet" Return
    choose_in_panel "Export as Excel Workbook" "$destination/Trip.xlsx"
    wait_job "Exporting Excel…" finished || fail "the workbook export didn't end"
    [[ -s $destination/Trip.xlsx ]] || fail "no workbook was written"
    list=$("$kelvane" lists | awk 'NR == 2 { print $1 }')
    "$kelvane" export "$list" --output "$work/cli.xlsx" --format xlsx >/dev/null 2>&1
    # openpyxl reads the workbooks: the system's Python has it where a
    # private one on PATH may not.
    py=""
    for candidate in python3 /usr/bin/python3; do
      "$candidate" -c "import openpyxl" 2>/dev/null && { py=$candidate; break; }
    done
    if [[ -z $py ]]; then
      echo "NOTE: openpyxl is not installed; the workbook was not read"
    else
      "$py" - "$destination/Trip.xlsx" "$work/cli.xlsx" <<'PY' || fail "the workbook differs"
import sys
import openpyxl
mine = openpyxl.load_workbook(sys.argv[1]).worksheets[0]
cli = openpyxl.load_workbook(sys.argv[2]).worksheets[0]
assert mine.max_row == 34, mine.max_row     # the header and 33 rows
assert mine.freeze_panes == "A2", mine.freeze_panes
assert mine.auto_filter.ref and mine.auto_filter.ref.startswith("A1:"), mine.auto_filter.ref
links = [c for row in mine.iter_rows(min_row=2) for c in row if c.hyperlink]
assert links, "no links"
titles = [c.value for c in mine[1]]
cli_titles = [c.value for c in cli[1]]
# The view's columns, each compared with the same column of the command
# line's workbook; the rows as a whole (the view's order is its own sort).
picks = [cli_titles.index(t) for t in titles]
rows = [[c.value for c in row] for row in mine.iter_rows(min_row=2)]
cli_rows = [[row[k].value for k in picks] for row in cli.iter_rows(min_row=2)]
assert sorted(map(repr, rows)) == sorted(map(repr, cli_rows)), (rows[:2], cli_rows[:2])
print("workbook: %d rows of %s, frozen at A2, filter %s, %d links, cells as the command line's"
      % (len(rows), titles, mine.auto_filter.ref, len(links)))
PY
    fi

    # The contact sheet: five per row, titled "Trip", all by the sheet's
    # own controls (positions in the sheet at 860 × 600).
    click "$main" "${export_face[@]}"
    sheet=$(visible_window Export)
    [[ -n $sheet ]] || fail "the sheet didn't open again"
    wait_screen_settled 30
    before=$(screen_sum)
    click "$sheet" 740 155              # the Contact Sheet card
    wait_screen_settled 20 "$before"
    click "$sheet" 200 266              # "Title:"
    type_text "$sheet" "Trip"
    xdotool key Tab Down                # "Per row:" from 4 to 5
    wait_screen_settled 30
    shoot export-sheet-contact
    # Cancel keeps the choices: they are there when the sheet opens again.
    press "$sheet" Escape
    wait_hidden Export || fail "Escape left the sheet open"
    click "$main" "${export_face[@]}"
    sheet=$(visible_window Export)
    [[ -n $sheet ]] || fail "the sheet didn't open a third time"
    wait_screen_settled 30
    shoot export-sheet-contact-again
    press "$sheet" Return
    choose_in_panel "Export Contact Sheet" "$destination/Trip Contact Sheet.pdf"
    pdf="$destination/Trip Contact Sheet.pdf"
    wait_job "Exporting contact sheet…" finished || fail "the contact sheet export didn't end"
    [[ -s $pdf ]] || fail "no contact sheet was written"
    pages=$(pdfinfo "$pdf" | awk '/^Pages:/ { print $2 }')
    [[ $pages == 2 ]] || fail "the contact sheet has $pages pages, not ⌈30 ÷ 25⌉ = 2"
    pdfinfo "$pdf" | grep -q "595.28 x 841.89" || fail "the contact sheet is not A4"
    text=$(pdftotext "$pdf" -)
    grep -q Trip <<<"$text" || fail "no title in the contact sheet"
    grep -q "photo 1.jpg" <<<"$text" || fail "no names in the contact sheet"
  fi
  quit_app export "$main"
fi

if ((failures > 0)); then
  echo "$failures failure(s)"
  exit 1
fi
echo "export sheet: all steps passed"
