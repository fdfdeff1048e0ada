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
  clang clang-format
)

installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }

# The sanitizers' and libFuzzer's runtime must be the one of the clang that builds the
# fuzzer: libclang-rt-<major>-dev, for the clang installed, or else for the one that the
# clang package brings (Debian 12: 14). Empty when neither can be told.
clang_runtime() {
  local major=""
  if command -v clang >/dev/null; then
    major=$(clang --version 2>/dev/null | sed -n 's/^.*clang version \([0-9][0-9]*\).*$/\1/p' | head -n 1)
  else
    major=$(apt-cache depends clang 2>/dev/null | sed -n 's/^ *Depends: clang-\([0-9][0-9]*\)$/\1/p' | head -n 1)
  fi
  [ -z "$major" ] || echo "libclang-rt-$major-dev"
}

missing=()
for p in "${PACKAGES[@]}"; do
  installed "$p" || missing+=("$p")
done
runtime=$(clang_runtime)
if [ -n "$runtime" ]; then
  installed "$runtime" || missing+=("$runtime")
fi

if ((${#missing[@]} == 0)); then
  exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
  # Without clang or the package lists, the runtime is named by Debian's default,
  # which goes with the clang package this installs.
  [ -n "$runtime" ] || missing+=(libclang-rt-dev)
  echo "Missing packages. Run as root:" >&2
  echo "  apt-get update && apt-get install -y ${missing[*]}" >&2
  exit 1
fi

# On standard error, apt-get's lines too: the run command's standard output is for
# the formatted file alone.
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq >&2
# On a fresh machine the package lists were empty until now: ask again.
if [ -z "$runtime" ]; then
  runtime=$(clang_runtime)
  [ -n "$runtime" ] || { echo "setup: cannot tell which clang the clang package installs" >&2; exit 1; }
  missing+=("$runtime")
fi
echo "Installing: ${missing[*]}" >&2
apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
