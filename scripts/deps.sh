#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need; does nothing
# when they are all present. Works as root or through sudo.
set -euo pipefail
packages=(
  cmake ninja-build g++ clang libclang-rt-14-dev lld ccache pkg-config
  qt6-base-dev libqt6opengl6-dev qt6-tools-dev qt6-tools-dev-tools qt6-declarative-dev
  libgl-dev libglu1-mesa-dev freeglut3-dev libexpat1-dev libshp-dev
  xvfb xauth libbenchmark-dev fonts-dejavu-core
  # Tests only: an independent reader of DEM and DTED files to check ours
  # against; nothing in the program uses it.
  gdal-bin
  # The shapefile converter's tests make their fixtures with its tools.
  shapelib
  # The help collection: Qt's help generator builds it, QtHelp reads it
  # through the SQLite driver.
  qt6-documentation-tools libqt6sql6-sqlite
  # Numbers in files must read the same under a locale whose decimal
  # separator is a comma: the tests read them under de_DE.UTF-8.
  locales
  # Distributed runs start the simulator through mpirun; a test runs the
  # stand-in under it.
  openmpi-bin
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
# The comma locale: enabled in locale.gen, so that a later locale-gen keeps
# it, and generated once.
if ! locale -a 2>/dev/null | grep -ix 'de_DE\.utf-\?8' >/dev/null; then
  echo "Generating the locale de_DE.UTF-8"
  if grep -q '^# *de_DE\.UTF-8 UTF-8' /etc/locale.gen 2>/dev/null; then
    $SUDO sed -i 's/^# *\(de_DE\.UTF-8 UTF-8\)/\1/' /etc/locale.gen
  elif ! grep -q '^de_DE\.UTF-8 UTF-8' /etc/locale.gen 2>/dev/null; then
    echo 'de_DE.UTF-8 UTF-8' | $SUDO tee -a /etc/locale.gen >/dev/null
  fi
  $SUDO locale-gen >/dev/null
fi
