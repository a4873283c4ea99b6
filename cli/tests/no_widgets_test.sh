#!/usr/bin/env bash
# The command-line tools load no Qt Widgets library: they link only the
# libraries their commands call, so they start fast and run without a
# display. (Qt Gui is left out too, and checked by media_module_test.sh:
# the pictures of exports are made in the media module.)
#
#   bash cli/tests/no_widgets_test.sh PATH/TO/kelvane PATH/TO/kelprobe
set -euo pipefail
failures=0
for tool in "$@"; do
  libraries=$(ldd "$tool")
  if grep -q 'libQt6Widgets' <<<"$libraries"; then
    echo "FAIL: $(basename "$tool") loads libQt6Widgets" >&2
    failures=$((failures + 1))
  fi
  if grep -q 'not found' <<<"$libraries"; then
    echo "FAIL: $(basename "$tool") misses a library:" >&2
    grep 'not found' <<<"$libraries" >&2
    failures=$((failures + 1))
  fi
done
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$1" help >/dev/null ||
  { echo "FAIL: kelvane help without a display" >&2; failures=$((failures + 1)); }
[[ $failures -eq 0 ]] && echo "no_widgets: ok"
exit $((failures > 0))
