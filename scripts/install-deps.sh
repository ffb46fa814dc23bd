#!/usr/bin/env bash
# Installs the Debian packages (and npm packages) the build and the tests need.
# Only what is missing is installed, so a second run costs a few seconds.
set -euo pipefail

PACKAGES=(
  # build
  g++ cmake ninja-build pkg-config
  # core libraries
  libsqlite3-dev libcpp-httplib-dev nlohmann-json3-dev libssl-dev libcrypt-dev libfmt-dev
  # workbooks, legacy import
  libxlsxwriter-dev libzip-dev libpugixml-dev mdbtools-dev libglib2.0-dev
  # bank statements (OFX)
  libofx-dev
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev sqlite3 time wrk
  # fuzzing (clang 16 with libFuzzer)
  clang-16 libclang-rt-16-dev
  # style check of each change (scripts/check-style.sh)
  clang-format-16 clang-tidy-16
  # browser tests and independent workbook readers
  chromium python3-openpyxl libreoffice-calc-nogui
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
if ! command -v npm >/dev/null 2>&1; then missing+=(npm); fi

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  # libreoffice pulls a desktop's worth of recommendations; the converter needs none of them.
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# Browser assets (icon font, Inter, Chart.js) and the browser-test driver come from npm.
here="$(cd "$(dirname "$0")/.." && pwd)"
if [ -f "$here/package-lock.json" ]; then
  if [ ! -d "$here/node_modules" ] || [ "$here/package-lock.json" -nt "$here/node_modules" ]; then
    (cd "$here" && npm ci --no-audit --no-fund --loglevel=error && touch node_modules)
  fi
fi
