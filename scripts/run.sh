#!/usr/bin/env bash
# Installs what is missing, builds the app in Release and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake --preset dev
cmake --build --preset dev --target velloria
exec build/dev/bin/velloria "$@"
