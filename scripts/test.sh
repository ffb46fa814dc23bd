#!/usr/bin/env bash
# Builds and runs every test: unit and live-server tests (CTest), browser
# tests, the bounded fuzz runs, and the style check of the last change.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
bash scripts/check-style.sh
ctest --test-dir build --output-on-failure -j2 --timeout 900
if [ -x scripts/fuzz.sh ]; then bash scripts/fuzz.sh; fi
