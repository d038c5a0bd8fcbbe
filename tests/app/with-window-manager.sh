#!/usr/bin/env bash
# Runs a command on a virtual X server of its own with openbox managing its windows, as on a
# desktop: windows get a frame, and the outer size differs from the client size.
set -euo pipefail
exec xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" bash -c '
  ready=$(mktemp -u)
  openbox --sm-disable --startup "touch $ready" >/dev/null 2>&1 &
  wm=$!
  # openbox runs its start-up command once it manages the screen.
  for _ in $(seq 300); do [ -e "$ready" ] && break; sleep 0.1; done
  [ -e "$ready" ] || { echo "openbox did not start" >&2; kill "$wm"; exit 1; }
  rm -f "$ready"
  status=0
  "$@" || status=$?
  kill "$wm" 2>/dev/null || true
  exit $status' with-window-manager "$@"
