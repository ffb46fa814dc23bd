#!/usr/bin/env bash
# Builds and runs every test: unit and live-server tests (CTest), browser
# tests, and the bounded fuzz runs.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
ctest --test-dir build --output-on-failure -j2 --timeout 900
if [ -x scripts/fuzz.sh ]; then bash scripts/fuzz.sh; fi
