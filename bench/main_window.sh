#!/usr/bin/env bash
# Benchmark of Velora's main window against Chromium's app mode (the reference), on the demo
# site under a private Xvfb with openbox, both in the same run:
#  (a) time from process start to the painted hall page (Velora logs in by itself with the
#      remembered password, as a returning user's does);
#  (b) time from asking for a room (Enter in Velora's room box; a new tab through Chromium's
#      DevTools endpoint) to its painted page, rooms 1001 to 1005;
#  (c) proportional set size (Pss of /proc/<pid>/smaps_rollup) summed over the whole process
#      tree, the browser's helper processes included, with the hall and five rooms open.
# "Painted" is read from the screen's pixels, a few small rectangles over XCB every 30 ms: the
# hall once the site's purple header band spans the width, a room once the band's left end and
# the room's title card match that room's settled look from a warm-up pass (details in
# bench/main_window.py). Both programs draw in software (--disable-gpu: QTWEBENGINE_CHROMIUM_FLAGS
# for Velora, the command line for Chromium) and keep their sandbox unless run as root, where
# Velora switches its own off and Chromium is given --no-sandbox.
# Prints every run, the medians and their ratios; screenshots of the six pages and the rooms'
# looks go to <build>/bench/main_window/.
# Uses the build in $VELORA_BUILD_DIR (default build/), best a RelWithDebInfo or Release one;
# `scripts/debian13 bench/main_window.sh` measures Debian 13's Qt and Chromium the same way,
# with build-debian13/. RUNS sets the repetitions (default 3). CACHE_MB fills each program's
# disk cache to that many megabytes before each start (CACHE_MB=300: room opening with a large
# cache, which should take as long as with an empty one). ENGINE_FLAGS adds switches to Velora's
# engine, such as --process-per-site or --renderer-process-limit=2. Every run line carries the
# machine's load.
# Needs chromium (scripts/setup installs it).
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=$(realpath "${VELORA_BUILD_DIR:-build}")
command -v chromium >/dev/null || { echo "chromium is missing: run scripts/setup" >&2; exit 1; }
cmake --build "$build_dir" -j"${VELORA_JOBS:-$(nproc)}" \
  --target Velora Start velora_skin velora_deploy velora-demosite velora_demo_video >/dev/null
export VELORA_BINARY_DIR=$build_dir RUNS=${RUNS:-3} PYTHONDONTWRITEBYTECODE=1
# Debian's interpreter: python3-pil comes from scripts/setup.
exec /usr/bin/python3 bench/main_window.py
