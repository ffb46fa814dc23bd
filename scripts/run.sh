#!/usr/bin/env bash
# Builds and starts the application with its default data location.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
exec ./build/orlix "$@"
