#!/usr/bin/env bash
# Installs the Debian packages that the build, the program and the tests need.
# Only missing packages are installed (the package lists are fetched first then, as a fresh machine
# has none); when everything is present it prints nothing. Runs as root, or through sudo otherwise.
#
#   scripts/install-deps.sh          what `make run`, `make test`, `make bench` and `make fuzz` need
#                                    (the tests and the fuzz targets are built with clang-14)
set -euo pipefail

usage() {
  sed -n '2,7s/^# \{0,1\}//p' "$0"
}

for arg in "$@"; do
  case "$arg" in
    -h | --help)
      usage
      exit 0
      ;;
    *)
      echo "install-deps.sh: unknown argument: $arg" >&2
      usage >&2
      exit 2
      ;;
  esac
done

packages=(
  g++ cmake ninja-build make pkg-config mold
  qt6-base-dev qt6-serialport-dev qt6-charts-dev libqt6sql6-sqlite sqlite3 libsqlite3-dev
  libqt6opengl6-dev libxkbcommon-dev libgl-dev libfreetype-dev libfontconfig-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  fonts-dejavu-core fonts-dseg
  libmodbus-dev
  libchm-dev
  libcurl4-openssl-dev python3-pyftpdlib
  xvfb libxcb1-dev
  clang-14 libclang-rt-14-dev
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  as_root=()
elif command -v sudo >/dev/null 2>&1; then
  as_root=(sudo)
else
  echo "install-deps.sh: missing packages: ${missing[*]}" >&2
  echo "install-deps.sh: run this script as root (sudo is not installed)" >&2
  exit 1
fi

echo "Installing missing packages: ${missing[*]}"
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive \
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
