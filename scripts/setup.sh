# Installs what building, running and testing Caromel need on Debian 12, when missing.
# Sourced by scripts/run and scripts/test.

# Installed without recommended packages, so everything the build finds is named here:
# libqt6opengl6-dev is only recommended by qt6-base-dev.
caromel_packages=(g++ cmake make qt6-base-dev libqt6opengl6-dev libgl-dev libglu1-mesa-dev
                  libgtest-dev libbenchmark-dev xvfb xauth openbox desktop-file-utils
                  appstream libxcb1-dev at-spi2-core dbus python3-pyatspi)

caromel_missing_packages() {
  local p
  for p in "${caromel_packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || echo "$p"
  done
}

caromel_install_missing() {
  local missing
  missing=$(caromel_missing_packages)
  [ -z "$missing" ] && return 0
  echo "Installing: $missing"
  local sudo=()
  [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  "${sudo[@]}" apt-get update -q
  # shellcheck disable=SC2086
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -q --no-install-recommends $missing
}
