#!/usr/bin/env bash
# Installs the Debian 12 packages Veltrin needs to build, test and run, when missing.
# As root it runs apt-get; otherwise it prints the one command to run. Everything it
# says goes to standard error.
set -euo pipefail

PACKAGES=(
  g++ cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools libqt6svg6 libgl-dev libxkbcommon-dev
  libxml2-dev libicu-dev
  libgtest-dev libgmock-dev libbenchmark-dev libpugixml-dev
  libxml2-utils time fonts-dejavu-core
  desktop-file-utils appstream man-db groff-base dpkg-dev file
  clang libclang-rt-14-dev clang-format
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if ((${#missing[@]} == 0)); then
  exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
  echo "Missing packages. Run as root:" >&2
  echo "  apt-get update && apt-get install -y ${missing[*]}" >&2
  exit 1
fi

# On standard error, apt-get's lines too: the run command's standard output is for
# the formatted file alone.
echo "Installing: ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq >&2
apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
