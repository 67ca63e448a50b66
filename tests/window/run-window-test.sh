#!/usr/bin/env bash
# The app in a real window on a private X server (Xvfb): runs the default board in window mode
# with a script that closes the first run's consent panel and waits while this test clicks the
# favourites button with xdotool, then expects the favourites' hint text (so the click went
# through the window's letterbox to the right button), writes a screenshot and quits; the window
# shows the app's icon. Passes when the app exits 0 and the screenshot
# is a PNG. Usage: run-window-test.sh SOUNDBOARD_BINARY WORK_FOLDER
set -euo pipefail

binary=$(realpath "$1")
work=$(realpath -m "$2")
rm -rf "$work"
mkdir -p "$work"

# Xvfb picks a free display itself and writes its number to the given descriptor.
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb=$!
exec 3>&-
app=""
cleanup() {
  if [[ -n "$app" ]] && kill -0 "$app" 2>/dev/null; then kill "$app" 2>/dev/null || true; fi
  kill "$xvfb" 2>/dev/null || true
  wait "$xvfb" 2>/dev/null || true
}
trap cleanup EXIT
for _ in $(seq 100); do
  [[ -s "$work/display" ]] && break
  sleep 0.1
done
[[ -s "$work/display" ]] || { echo "Xvfb did not start:" >&2; cat "$work/xvfb.log" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$work/display")"
export SDL_AUDIODRIVER=dummy

cat >"$work/script.txt" <<'SCRIPT'
wait 0.3
tap "Continue"
wait 3
expect "Hold an icon for a second"
screenshot favourites.png
quit
SCRIPT

(cd "$work" && exec "$binary" --seed 1 --ads-config none --script script.txt --data-dir "$work/data" --log-level debug >"$work/app.log" 2>&1) &
app=$!

window=$(timeout 30 xdotool search --sync --name '^Soundboard$' | head -n1 || true)
if [[ -z "$window" ]]; then
  echo "no Soundboard window appeared on $DISPLAY:" >&2
  cat "$work/app.log" >&2
  exit 1
fi
# The window carries the app's icon: xprop shows _NET_WM_ICON's size, then draws its pixels.
# The icon is set just after the window appears, so it is looked for a few times.
# (Read whole: a pipe cut short would fail the script on xprop's broken pipe.)
for _ in $(seq 1 50); do
  icon=$(xprop -id "$window" _NET_WM_ICON 2>&1 || true)
  [[ "$icon" == *"Icon (128 x 128)"* ]] && break
  sleep 0.1
done
if [[ "$icon" != *"Icon (128 x 128)"* ]]; then
  echo "the window has no 128x128 icon: ${icon:0:200}" >&2
  exit 1
fi
# The script closes the first run's consent panel first; the click comes once it has (the log names
# each script line as it starts).
for _ in $(seq 150); do
  grep -q 'script: line 3:' "$work/app.log" && break
  sleep 0.1
done
sleep 0.2
# The favourites button's centre in layout units (the phone screen, 1080 x 1920), through the
# same fit the window uses: scale to the smaller ratio, centre, bars on the free sides.
read -r width height < <(xdotool getwindowgeometry --shell "$window" | awk -F= '/^WIDTH/{w=$2} /^HEIGHT/{h=$2} END{print w, h}')
read -r x y < <(awk -v w="$width" -v h="$height" 'BEGIN {
  s = w / 1080; if (h / 1920 < s) s = h / 1920
  ox = (w - 1080 * s) / 2; oy = (h - 1920 * s) / 2
  printf "%d %d\n", ox + 972 * s, oy + 100 * s }')
xdotool mousemove --sync --window "$window" "$x" "$y" click 1

status=0
wait "$app" || status=$?
app=""
if [[ $status -ne 0 ]]; then
  echo "the app exited with $status after the click at $x,$y in a ${width}x${height} window:" >&2
  cat "$work/app.log" >&2
  exit 1
fi
if [[ "$(head -c 4 "$work/favourites.png" | od -An -c | tr -d ' ')" != "211PNG" ]]; then
  echo "no PNG screenshot at $work/favourites.png" >&2
  exit 1
fi
grep -q "frames drawn: " "$work/app.log" || { echo "no frame count in the log:" >&2; cat "$work/app.log" >&2; exit 1; }
echo "window test passed: click at $x,$y in a ${width}x${height} window, screenshot $work/favourites.png"
