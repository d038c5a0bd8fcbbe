#!/usr/bin/env bash
# Runs a command as a native Wayland client: on a headless weston of its own, with Qt's Wayland
# platform and no X display. Exits 77 (skipped) where weston or Qt's Wayland plugin is not
# installed.
#   with-weston.sh <Qt plugins folder> <command> [arguments...]
set -euo pipefail
plugins=$1
shift
command -v weston >/dev/null 2>&1 || { echo "weston is not installed: skipped"; exit 77; }
compgen -G "$plugins/platforms/*wayland*" >/dev/null ||
  { echo "Qt's Wayland platform plugin is not installed: skipped"; exit 77; }

runtime=$(mktemp -d)
chmod 700 "$runtime"
socket=caromel-test
XDG_RUNTIME_DIR=$runtime weston --backend=headless-backend.so --socket="$socket" --idle-time=0 \
  --width=1280 --height=1024 --no-config >"$runtime/weston.log" 2>&1 &
compositor=$!
cleanup() {
  kill "$compositor" 2>/dev/null || true
  wait "$compositor" 2>/dev/null || true
  rm -rf "$runtime"
}
trap cleanup EXIT
# weston makes its socket once it takes clients.
for _ in $(seq 300); do [ -S "$runtime/$socket" ] && break; sleep 0.1; done
if [ ! -S "$runtime/$socket" ]; then
  echo "weston did not start:" >&2
  cat "$runtime/weston.log" >&2
  exit 1
fi
# Qt draws no decorations of its own, so that the window's frame is its client area, as on an X
# server without a window manager: the tests measure the window by its frame.
status=0
env -u DISPLAY XDG_RUNTIME_DIR="$runtime" WAYLAND_DISPLAY="$socket" QT_QPA_PLATFORM=wayland \
  QT_WAYLAND_DISABLE_WINDOWDECORATION=1 "$@" || status=$?
exit $status
