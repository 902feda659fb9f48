#!/usr/bin/env bash
# Installs every Debian package that the build, the app and the tests need.
# Quick when everything is present: apt-get update runs only when something is missing.
set -euo pipefail

# libmpv2 and libsecret-1-0 are opened at run time, not linked: listed of their own.
PACKAGES=(
  cmake ninja-build pkg-config g++ ccache lld clang-format
  qt6-base-dev qt6-base-dev-tools qt6-declarative-dev qt6-declarative-dev-tools
  qt6-5compat-dev qt6-httpserver-dev qt6-svg-dev qt6-qpa-plugins
  qcoro-qt6-dev qtkeychain-qt6-dev libsecret-1-0 libmpv-dev libmpv2 libcpp-httplib-dev
  nlohmann-json3-dev libsimdjson-dev libsqlite3-dev zlib1g-dev libbrotli-dev
  qml6-module-qtqml qml6-module-qtqml-models qml6-module-qtqml-workerscript
  qml6-module-qtquick qml6-module-qtquick-window qml6-module-qtquick-controls
  qml6-module-qtquick-templates qml6-module-qtquick-layouts qml6-module-qtquick-dialogs
  qml6-module-qtquick-shapes qml6-module-qt5compat-graphicaleffects qml6-module-qttest
  qml6-module-qt-labs-platform
  fonts-dejavu-core fonts-wqy-microhei fonts-noto-color-emoji libgl1-mesa-dri xvfb xauth dbus libglib2.0-bin
  gnome-keyring libsecret-tools sox libsox-fmt-mp3 unicode-data
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "setup: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
