#!/usr/bin/env bash
# Builds the program and starts it from its folder build/app/.
source "$(dirname "$0")/scripts/common.sh"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  install_packages "${PACKAGES[@]}" xvfb xauth imagemagick openbox
else
  install_packages "${PACKAGES[@]}"
fi
build_project

APP="$BUILD/app/workprogram"
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec "$APP" "$@"
fi

# No display: start on a virtual one, take a picture of the screen, close the program.
SHOT="$BUILD/screenshot.png"
rm -f "$SHOT"
export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$(mktemp -d)}"
xvfb-run -a -s "-screen 0 1280x900x24" bash -c '
  openbox >/dev/null 2>&1 & wm=$!
  sleep 1
  "$1" & pid=$!
  sleep "${WP_SHOT_DELAY:-4}"
  import -window root "$2" || true
  kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null || true
  kill "$wm" 2>/dev/null || true
' _ "$APP" "$SHOT"
if [ -f "$SHOT" ]; then
  echo "No display: the program ran on a virtual display; its screen is in $SHOT"
else
  echo "No display: the program ran on a virtual display, but no screenshot could be taken" >&2
  exit 1
fi
