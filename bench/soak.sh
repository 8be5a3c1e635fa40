#!/usr/bin/env bash
# A long session of Velora on the demo site under a private Xvfb with openbox: CYCLES (default
# 1000) times a room is opened from the room box and its tab closed. Every SAMPLE_EVERY
# (default 10) cycles it prints the whole process tree's memory (summed PSS), its number of
# processes and open descriptors and the program's X resources (xrestop), and at the end the
# growth of each (details in bench/soak.py).
# Uses the build in $VELORA_BUILD_DIR (default build/). Needs xrestop (scripts/setup installs it).
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=$(realpath "${VELORA_BUILD_DIR:-build}")
command -v xrestop >/dev/null || { echo "xrestop is missing: run scripts/setup" >&2; exit 1; }
cmake --build "$build_dir" -j"${VELORA_JOBS:-$(nproc)}" \
  --target Velora Start velora_skin velora_deploy velora-demosite velora_demo_video >/dev/null
export VELORA_BINARY_DIR=$build_dir CYCLES=${CYCLES:-1000} SAMPLE_EVERY=${SAMPLE_EVERY:-10} \
  PYTHONDONTWRITEBYTECODE=1
# Debian's interpreter: python3-pil comes from scripts/setup.
exec /usr/bin/python3 bench/soak.py
