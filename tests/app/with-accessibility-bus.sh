#!/usr/bin/env bash
# Runs a command as a screen reader would see the desktop: on a virtual X server of its own, in a
# D-Bus session of its own, with the accessibility bus and its registry started for it, and with
# Qt programs exposing their widgets on that bus from the start.
set -euo pipefail
exec xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" dbus-run-session -- bash -c '
  export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
  /usr/libexec/at-spi-bus-launcher --launch-immediately &
  launcher=$!
  registry=
  trap "kill \$registry \$launcher 2>/dev/null" EXIT
  trap "exit 143" TERM INT
  # The launcher owns org.a11y.Bus on the session bus once the accessibility bus is up. Ask
  # without activating it, so that the session bus does not start a second launcher.
  address=
  for _ in $(seq 300); do
    if dbus-send --session --print-reply=literal --dest=org.freedesktop.DBus /org/freedesktop/DBus \
      org.freedesktop.DBus.NameHasOwner string:org.a11y.Bus 2>/dev/null | grep -q true; then
      address=$(dbus-send --session --print-reply=literal --dest=org.a11y.Bus /org/a11y/bus \
        org.a11y.Bus.GetAddress | tr -d " ")
      break
    fi
    sleep 0.1
  done
  [ -n "$address" ] || { echo "the accessibility bus did not start" >&2; exit 1; }
  AT_SPI_BUS_ADDRESS=$address /usr/libexec/at-spi2-registryd >/dev/null 2>&1 &
  registry=$!
  status=0
  "$@" || status=$?
  exit $status' with-accessibility-bus "$@"
