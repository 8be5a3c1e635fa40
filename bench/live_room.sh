#!/usr/bin/env bash
# Benchmark of a playing live room, Velora against Chromium's app mode (the reference), on the
# demo site under a private Xvfb with openbox, one program after the other:
#  (a) CPU time per minute of play, summed over the whole process tree (from /proc), and how
#      it splits over the tree's threads by name (the engine's compositor, media, the
#      program's own interface thread...);
#  (b) frames the page's player dropped (getVideoPlaybackQuality()), its stalls and how far
#      its currentTime moved;
#  (c) proportional set size of the whole tree while the room plays.
# Room 2001 plays live HLS with hls.js, room 2002 live HTTP-FLV with mpegts.js; ffmpeg makes a
# 720p30 H.264 + AAC clip and repeats it live from 127.0.0.1 (details in bench/live_room.py).
# Velora opens the room from its room box after its automatic login; Chromium opens the page
# as an app window. Both draw in software, as in bench/main_window.sh.
# Prints every run with the machine's load, the medians and their ratios; screenshots go to
# <build>/bench/live_room/.
# Uses the build in $VELORA_BUILD_DIR (default build/), best a RelWithDebInfo or Release one;
# `scripts/debian13 bench/live_room.sh` measures Debian 13's Qt and Chromium the same way, with
# build-debian13/. RUNS sets the repetitions (default 3), PLAY_SECONDS the measured time
# (default 60). Needs chromium and ffmpeg (scripts/setup) and the players from npm, which
# `scripts/setup --bench-players` installs into $VELORA_PLAYERS_DIR (done here when missing; the
# same files serve either release).
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=$(realpath "${VELORA_BUILD_DIR:-build}")
command -v chromium >/dev/null || { echo "chromium is missing: run scripts/setup" >&2; exit 1; }
export VELORA_PLAYERS_DIR=${VELORA_PLAYERS_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/velora/bench-players}
[ -f "$VELORA_PLAYERS_DIR/node_modules/mpegts.js/dist/mpegts.js" ] &&
  [ -f "$VELORA_PLAYERS_DIR/node_modules/hls.js/dist/hls.min.js" ] || scripts/setup --bench-players
cmake --build "$build_dir" -j"${VELORA_JOBS:-$(nproc)}" \
  --target Velora Start velora_skin velora_deploy velora-demosite velora_demo_video >/dev/null
export VELORA_BINARY_DIR=$build_dir RUNS=${RUNS:-3} PYTHONDONTWRITEBYTECODE=1
# Debian's interpreter: python3-pil comes from scripts/setup.
exec /usr/bin/python3 bench/live_room.py
