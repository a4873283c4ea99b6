# Sourced by the command tests after they made $work: keeps the user's own
# preferences out of the test, and selects the "Documents" scan preset
# (every kind, no folder rows), since a scan starts from the selected preset.
export XDG_CONFIG_HOME=$work/config
mkdir -p "$XDG_CONFIG_HOME/Kelvane"
echo '{"LastScanProfile": "A7B00000-0000-4000-8000-000000000005"}' \
    >"$XDG_CONFIG_HOME/Kelvane/preferences.json"
