# shellcheck shell=bash
# Installs what building, running and testing Caromel need on Debian 12, when missing.
# Sourced by scripts/run and scripts/test.
#
# Installing needs root: it runs as root, or through sudo where there is one. Otherwise it
# changes nothing, prints the line to run as root and fails.

# Installed without recommended packages, so everything the build finds is named here:
# libqt6opengl6-dev is only recommended by qt6-base-dev. qt6-wayland gives a native window on a
# Wayland desktop, and weston a headless Wayland display for its tests; dpkg-dev and file are
# what CPack runs to find the package's dependencies.
caromel_packages=(g++ cmake make qt6-base-dev libqt6opengl6-dev libgl-dev libglu1-mesa-dev
                  libgtest-dev libbenchmark-dev xvfb xauth openbox desktop-file-utils
                  appstream libxcb1-dev at-spi2-core dbus python3-pyatspi pkg-config
                  libavcodec-dev libavformat-dev libavutil-dev libswscale-dev qt6-svg-dev
                  qt6-wayland weston dpkg-dev file)

# Prints the packages of caromel_packages that are not installed, one a line.
caromel_missing_packages() {
  local p
  for p in "${caromel_packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || echo "$p"
  done
}

# Returns 0 when nothing is missing or all of it was installed; 1, having printed the command
# for root, when it cannot install.
caromel_install_missing() {
  local missing
  mapfile -t missing < <(caromel_missing_packages)
  [ "${#missing[@]}" -eq 0 ] && return 0

  # `env VAR=value cmd` and `sudo VAR=value cmd` have the same shape; sudo would otherwise drop
  # DEBIAN_FRONTEND from the environment.
  local as_root=(env)
  if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null 2>&1; then
      echo "Caromel needs Debian packages that are not installed, and installing them needs root" \
        "(there is no sudo here). Run this as root, then start again:" >&2
      echo "  apt-get update && apt-get install -y --no-install-recommends ${missing[*]}" >&2
      return 1
    fi
    as_root=(sudo)
  fi
  echo "Installing: ${missing[*]}"
  "${as_root[@]}" DEBIAN_FRONTEND=noninteractive apt-get update -q &&
    "${as_root[@]}" DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends \
      "${missing[@]}"
}
