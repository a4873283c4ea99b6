#!/usr/bin/env bash
# The grouped layout as a user meets it, under a virtual X display: a
# fixture of images, videos, documents, a name with a Latin-1 byte, names
# without an extension, ".profile" and "notes." scanned through the Scan
# button into a window whose last layout was "grouped"; "Kind" and then
# "Extension" chosen in "Group by" with the keyboard (Down, Return in its
# open list), the arrow keys in the table, a file removed with Delete
# (`kelvane lists` shows one row fewer) and put back with Ctrl+Z, "Images"
# chosen in the filter bar's Kind menu (the images alone, still by
# extension); a screenshot of each step in OUTPUT-DIR, the groups checked
# against `kelprobe groups`.
#
#   bash app/layouts/tests/e2e/grouped_e2e_test.sh KELVANE-APP KELVANE OUTPUT-DIR BUILD-DIR
#
# (kelprobe is taken from BUILD-DIR.)
#
# Run by hand (its fixed waits are not meant for a loaded machine). Exits
# 77 (skipped) only when Xvfb, the X tools or python3 are missing.
set -uo pipefail
source "$(dirname "$0")/../../../shell/tests/e2e/e2e_helpers.sh"
e2e_begin "app kelvane out build" "python3" "$@"
kelprobe=$(build_tool kelprobe) || exit 1

# In the window's own coordinates at its first size (1240 × 780): the
# "Group by" box, a row of the table and the filter bar's Kind menu with
# its "Images" item.
read -ra group_by <<<"${KEL_GROUP_BY_AT:-357 110}"
read -ra table_row <<<"${KEL_TABLE_ROW_AT:-600 180}"
read -ra kind_menu <<<"${KEL_KIND_MENU_AT:-262 75}"
read -ra images_item <<<"${KEL_IMAGES_ITEM_AT:-286 122}"

# Chooses the item $2 places below the current one in "Group by".
choose_grouping() {
  local before
  open_popup click "$1" "${group_by[@]}" || { fail "\"Group by\" didn't open"; return 1; }
  for _ in $(seq "$2"); do xdotool key Down; done
  before=$(screen_sum)
  xdotool key Return
  wait_until 20 no_popup
  wait_screen_settled 20 "$before"
}

titles() {
  "$kelprobe" groups "$1" --by "$2" --library "$library" --json |
    python3 -c 'import json,sys; print("|".join(g["title"] for g in json.load(sys.stdin)["groups"]))'
}

fresh_home grouped
launch_extras_seen
set_preference LastLayout grouped
fixture=$work/Fixture
mkdir -p "$fixture/photos/trip" "$fixture/videos" "$fixture/docs"
for i in 1 2 3; do head -c $((i * 1000)) /dev/zero >"$fixture/photos/img$i.jpg"; done
head -c 2000 /dev/zero >"$fixture/photos/trip/beach.JPG"
head -c 9000 /dev/zero >"$fixture/videos/clip.mp4"
printf 'report\n' >"$fixture/docs/report.txt"
printf '%%PDF-1.4\n%%%%EOF\n' >"$fixture/docs/paper.pdf"
printf 'latin\n' >"$fixture/docs/caf"$'\xe9'".txt"
printf 'make\n' >"$fixture/Makefile"
printf 'profile\n' >"$fixture/.profile"
printf 'notes\n' >"$fixture/notes."
start_app
main=$(visible_window Kelvane)
if [[ -z $main ]]; then
  fail "no window"; cat "$home/app.log" >&2
else
  if scan_with_button "$main" "$fixture"; then
    list=$(list_field id | head -1)
    main=$(visible_window "Fixture.*")
    wait_screen_settled 20
    shoot grouped-folder
    [[ $(titles "$list" folder) == "Fixture|Fixture ▸ docs|Fixture ▸ photos|Fixture ▸ photos ▸ trip|Fixture ▸ videos" ]] ||
      fail "folder titles: $(titles "$list" folder)"
    choose_grouping "$main" 1
    shoot grouped-kind
    choose_grouping "$main" 3
    shoot grouped-extension
    [[ $(titles "$list" fileExtension) == "JPG|MP4|PDF|TXT|No extension" ]] ||
      fail "extension titles: $(titles "$list" fileExtension)"
    click "$main" "${table_row[@]}"
    for _ in 1 2 3 4 5; do press "$main" Down; done
    wait_screen_settled 10
    shoot grouped-arrows
    # The selected file leaves the list, and comes back.
    rows=$(newest_rows)
    press "$main" Delete
    wait_rows $((rows - 1)) || fail "Delete: $(newest_rows) rows, not $((rows - 1))"
    wait_screen_settled 20
    shoot grouped-deleted
    press "$main" ctrl+z
    wait_rows "$rows" || fail "Ctrl+Z: $(newest_rows) rows, not $rows"
    wait_screen_settled 20
    shoot grouped-undone
    # The filter bar's Kind menu: its list of kinds, then "Images".
    open_popup click "$main" "${kind_menu[@]}" || fail "no Kind menu"
    wait_screen_settled 10
    shoot grouped-kind-menu
    before=$(screen_sum)
    click "$main" "${images_item[@]}"
    wait_until 20 no_popup
    wait_screen_settled 20 "$before"
    # Only the images, still grouped by extension.
    shoot grouped-images-by-extension
    kill -0 "$app_pid" 2>/dev/null || fail "the program went away"
  fi
  quit_app grouped "$main"
fi

if ((failures > 0)); then
  echo "$failures failure(s); screenshots in $out"
  exit 1
fi
echo "grouped e2e passed; screenshots in $out"
