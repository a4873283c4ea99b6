#!/usr/bin/env bash
# The Insights layout as a user meets it, under a virtual X display: a
# fixture of photos (with camera and location data in their EXIF), a video,
# documents and nested folders is scanned through the Scan button; the
# toolbar's layout picker is moved to Insights by keyboard (its Right
# arrow, once a click on the checked segment gave it the focus). The
# statistics are held at the "insights" test gate, so the screen is caught
# reading "Working out the numbers…"; let go, it shows its header. "By
# Files" writes "InsightsMeasure" = "count" and empties
# "InsightsSectionMeasures"; "Customize…" opens the settings window with
# "SettingsTab" = "insights". A garbage "InsightsSections" is read as the
# defaults and left as it was. A screenshot of each step goes to
# OUTPUT-DIR.
#
#   bash app/insights/tests/e2e/insights_e2e_test.sh KELVANE-APP KELVANE OUTPUT-DIR BUILD-DIR
#
# The photos and the video are written by the build's kelfixture. Exits 77
# (skipped) only when Xvfb, the X tools or python3 are missing.
set -uo pipefail
source "$(dirname "$0")/../../../shell/tests/e2e/e2e_helpers.sh"
repo=$(cd "$(dirname "$0")/../../../.." && pwd)
e2e_begin "app kelvane out build" "python3" "$@"
kelfixture=$(build_tool kelfixture) || exit 1

# In the window's own coordinates at its first size (1240 × 780): the
# layout picker's "List" segment (first of five, 32 wide, "Tree" at 536),
# and, at the Insights screen's top right, "By Files" and "Customize…"
# (negative x counts from the window's right edge).
layout_list=(504 36)
read -ra by_files <<<"${KEL_BY_FILES_AT:--150 112}"
read -ra customize <<<"${KEL_CUSTOMIZE_AT:--60 112}"

fresh_home insights
launch_extras_seen
set_preference InsightsSectionMeasures "kinds=count;column:genre=count"
garbage='{"$data": "Z2FyYmFnZQ=="}'
set_json_preference InsightsSections "$garbage"

fixture=$work/Fixture
mkdir -p "$fixture/Photos/2023" "$fixture/Videos" "$fixture/Documents/Notes/Old"
"$kelfixture" photo "$fixture/Photos/2023/harbour.jpg" 48.8566 2.3522 || fail "kelfixture photo"
"$kelfixture" photo "$fixture/Photos/2023/beach.jpg" 43.2965 5.3698 || fail "kelfixture photo"
"$kelfixture" photo "$fixture/Photos/sunset.jpg" -33.8688 151.2093 || fail "kelfixture photo"
cp "$repo/metadata/tests/data/photo.jpg" "$fixture/Photos/camera.jpg"
"$kelfixture" video "$fixture/Videos/clip.mp4" || echo "note: no video (this FFmpeg can't encode one)"
"$kelfixture" pdf "$fixture/Documents/report.pdf" 3 || fail "kelfixture pdf"
printf 'buy milk\n' >"$fixture/Documents/Notes/todo.txt"
: >"$fixture/Documents/Notes/Old/empty.txt"
head -c 40000 /dev/urandom >"$fixture/Documents/Notes/Old/archive.bin"

# The statistics wait at their gate until the path opens it.
gate=$(gate_folder insights)
KEL_TEST_GATE_INSIGHTS=$gate start_app
main=$(visible_window Kelvane)
if [[ -z $main ]]; then
  fail "insights: no window"
  cat "$home/app.log" >&2
else
  if scan_with_button "$main" "$fixture"; then
    main=$(visible_window Fixture)
    [[ -n $main ]] || fail "insights: no window titled Fixture"
    list=$(list_field id | head -1)
    wait_screen_settled 10
    shoot insights-list
    # The picker takes the focus from a click on its checked segment; the
    # Right arrow then walks Tree, Grouped, Gallery, Insights.
    click "$main" "${layout_list[@]}"
    for layout in tree grouped gallery insights; do
      xdotool key --clearmodifiers Right
      wait_pref LastLayout "value == \"$layout\"" ||
        fail "insights: Right left LastLayout at $(pref LastLayout), not $layout"
    done
    gate_reached "$gate" 1 || fail "insights: the statistics never reached their gate"
    wait_screen_settled 10
    shoot insights-working
    echo "e2e-insights-working.png should read \"Working out the numbers…\" under a spinner"

    # Let the statistics go: the results and their header.
    before=$(screen_sum)
    # Later computations (the list's totals arriving, say) pass the gate
    # again: those are let through at once.
    for pass in 1 2 3 4 5 6 7 8; do gate_open "$gate" "$pass"; done
    wait_screen_settled 20 "$before" || fail "insights: the screen didn't change once let go"
    shoot insights-header
    echo "e2e-insights-header.png should show \"By Size\" | \"By Files\" and \"Customize…\""

    # "By Files" is the screen-wide measure, and the sections' own go.
    click "$main" "${by_files[@]}"
    wait_pref InsightsMeasure 'value == "count"' ||
      fail "insights: InsightsMeasure is $(pref InsightsMeasure)"
    wait_pref InsightsSectionMeasures 'value is None' ||
      fail "insights: InsightsSectionMeasures is $(pref InsightsSectionMeasures)"
    wait_screen_settled 10
    shoot insights-by-files

    # "Customize…" opens the settings on their Insights tab.
    click "$main" "${customize[@]}"
    settings=$(visible_window Settings)
    [[ -n $settings ]] || fail "insights: Customize… opened no settings window"
    wait_pref SettingsTab 'value == "insights"' ||
      fail "insights: SettingsTab is $(pref SettingsTab)"
    wait_screen_settled 10
    shoot insights-settings
    if [[ -n $settings ]]; then
      press "$settings" ctrl+w
      wait_hidden Settings || fail "insights: the settings window stayed open"
    fi
    kill -0 "$app_pid" 2>/dev/null || fail "insights: the program went away"
    [[ -n $list ]] || fail "insights: no list"
  fi
  quit_app insights "$main"
fi

# The garbage arrangement was read as the defaults and nothing was written.
[[ $(python3 -c 'import json,sys; print(json.dumps(json.load(open(sys.argv[1]))["InsightsSections"]))' \
      "$XDG_CONFIG_HOME/Kelvane/preferences.json") == '{"$data": "Z2FyYmFnZQ=="}' ]] ||
  fail "insights: InsightsSections was rewritten: $(pref InsightsSections)"

if ((failures > 0)); then
  echo "$failures failure(s); screenshots in $out"
  exit 1
fi
echo "insights e2e passed; screenshots in $out"
