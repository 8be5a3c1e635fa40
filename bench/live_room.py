"""Velora against Chromium's app mode while a live room plays: CPU time per minute and
proportional set size of each program's whole process tree, and what the page's player saw
(frames shown and dropped, stalls, playback time).

The demo site gains two live rooms (--live-source): room 2001 plays live HLS with hls.js, room
2002 live HTTP-FLV with mpegts.js, both real web players from npm (scripts/setup
--bench-players). A stream source on 127.0.0.1 serves the players and the streams: ffmpeg
makes a 720p30 H.264 + AAC clip once, then repeats it live without encoding again (HLS
segments to a folder for the whole bench; one FLV remux per connection). Each page posts
getVideoPlaybackQuality(), currentTime and its count of stalls ("waiting" after it played)
to the stream source every second.

Velora starts with the remembered password and automatic login and opens the room from its
room box; Chromium opens the same page as an app window. Once the page plays, a few seconds
go by, then PLAY_SECONDS are measured: CPU (utime, stime and those of reaped children from
/proc/<pid>/stat, summed over the tree), the same per thread name (from /proc/<pid>/task, for
the threads still alive at the end) and, at the end, Pss from smaps_rollup over the tree.
Both draw in software under the same Xvfb, one program after the other (see main_window.py).
"""

import collections
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

from main_window import PROGRAMS, Bench, load, pss_kb, wait_painted  # noqa: E402
from desktop import BINARY_DIR, process_tree, stat_of, wait_until  # noqa: E402

ROOMS = {"hls": 2001, "flv": 2002}
PLAY_SECONDS = int(os.environ.get("PLAY_SECONDS", "60"))
SETTLE_SECONDS = 5
START_TIMEOUT = 60
CLIP_SECONDS = 10
PLAYERS = {"hls.min.js": "hls.js/dist/hls.min.js", "mpegts.js": "mpegts.js/dist/mpegts.js"}
CONTENT_TYPES = {".js": "text/javascript", ".m3u8": "application/vnd.apple.mpegurl",
                 ".ts": "video/mp2t"}
CLOCK_TICKS = os.sysconf("SC_CLK_TCK")
# The report names the busiest threads of each program, this many.
THREAD_ROWS = 8


def make_clip(clip):
    """Ten seconds of 720p30 H.264 and AAC, a key frame every two seconds."""
    if clip.exists():
        return
    clip.parent.mkdir(parents=True, exist_ok=True)
    subprocess.run(
        ["ffmpeg", "-loglevel", "error", "-y", "-f", "lavfi",
         "-i", "testsrc2=size=1280x720:rate=30", "-f", "lavfi",
         "-i", "sine=frequency=440:sample_rate=48000", "-t", str(CLIP_SECONDS),
         "-c:v", "libx264", "-preset", "veryfast", "-profile:v", "main", "-pix_fmt", "yuv420p",
         "-g", "60", "-keyint_min", "60", "-sc_threshold", "0", "-b:v", "2500k",
         "-c:a", "aac", "-b:a", "128k", "-movflags", "+faststart", str(clip)], check=True)


def live_copy(clip, *output):
    """ffmpeg repeating the clip at its own pace, copied into another container."""
    return ["ffmpeg", "-loglevel", "error", "-re", "-stream_loop", "-1", "-i", str(clip),
            "-c", "copy", *output]


class StreamSource:
    """The players, the live HLS playlist and segments, one live FLV stream per connection,
    and the figures the pages post; every answer may be read by a page of another origin."""

    def __init__(self, players, clip):
        self.players, self.clip = players, clip
        self.folder = Path(tempfile.mkdtemp(prefix="velora-bench-live-"))
        self.reports, self.lock, self.feeds = {}, threading.Lock(), []
        self.hls = subprocess.Popen(live_copy(
            clip, "-f", "hls", "-hls_time", "2", "-hls_list_size", "6",
            "-hls_flags", "delete_segments+independent_segments",
            "-hls_segment_filename", str(self.folder / "segment%05d.ts"),
            str(self.folder / "live.m3u8")))
        self.server = ThreadingHTTPServer(("127.0.0.1", 0), self._handler())
        self.server.daemon_threads = True
        threading.Thread(target=self.server.serve_forever, daemon=True).start()
        if not wait_until(lambda: (self.folder / "live.m3u8").exists(), 30):
            raise RuntimeError("ffmpeg made no live playlist")

    @property
    def address(self):
        return f"http://127.0.0.1:{self.server.server_address[1]}"

    def close(self):
        self.server.shutdown()
        for process in [self.hls, *self.feeds]:
            process.kill()
            process.wait()
        shutil.rmtree(self.folder, ignore_errors=True)

    def forget(self, room):
        with self.lock:
            self.reports.pop(room, None)

    def latest(self, room):
        """The room's last report, with the time it came: (seconds, figures), or None."""
        with self.lock:
            return self.reports.get(room)

    def _handler(self):
        source = self

        class Handler(BaseHTTPRequestHandler):
            def log_message(self, *arguments):
                pass

            def do_POST(self):
                figures = json.loads(self.rfile.read(int(self.headers["Content-Length"])))
                with source.lock:
                    source.reports[figures["room"]] = (time.monotonic(), figures)
                self._head(204, "text/plain")

            def do_GET(self):
                path = self.path.split("?")[0]
                if path == "/live.flv":
                    self._feed()
                    return
                name = Path(path).name
                if path.startswith("/players/") and name in PLAYERS:
                    self._file(source.players / PLAYERS[name])
                elif path.startswith("/hls/"):
                    self._file(source.folder / name)
                else:
                    self._head(404, "text/plain")

            def _head(self, status, content_type, length=None):
                self.send_response(status)
                self.send_header("Content-Type", content_type)
                self.send_header("Access-Control-Allow-Origin", "*")
                if length is not None:
                    self.send_header("Content-Length", str(length))
                self.end_headers()

            def _file(self, path):
                try:
                    data = path.read_bytes()
                except OSError:
                    self._head(404, "text/plain", 0)
                    return
                self._head(200, CONTENT_TYPES.get(path.suffix, "application/octet-stream"),
                           len(data))
                self.wfile.write(data)

            def _feed(self):
                feed = subprocess.Popen(live_copy(source.clip, "-f", "flv", "-"),
                                        stdout=subprocess.PIPE)
                source.feeds.append(feed)
                self._head(200, "video/x-flv")
                try:
                    while chunk := feed.stdout.read1(65536):
                        self.wfile.write(chunk)
                except OSError:
                    pass
                finally:
                    feed.kill()
                    feed.wait()

        return Handler


def tree_cpu_seconds(root):
    """CPU time of the tree so far: user and system time of each process and of its reaped
    children."""
    ticks = 0
    for pid in process_tree(root):
        stat = stat_of(f"/proc/{pid}/stat")
        if stat:
            ticks += sum(int(field) for field in stat[1][11:15])
    return ticks / CLOCK_TICKS


def tree_thread_ticks(root):
    """User and system time so far of each living thread of the tree, by (thread id, name)."""
    ticks = {}
    for pid in process_tree(root):
        try:
            tasks = list(Path(f"/proc/{pid}/task").iterdir())
        except OSError:
            continue
        for task in tasks:
            stat = stat_of(task / "stat")
            if stat:
                ticks[int(task.name), stat[0]] = int(stat[1][11]) + int(stat[1][12])
    return ticks


def thread_split(first, last, seconds):
    """CPU seconds per minute of each thread name between two readings of tree_thread_ticks,
    threads of one name summed, the busiest first; a thread that ended in between is left
    out."""
    split = collections.Counter()
    for (tid, name), ticks in last.items():
        split[name] += (ticks - first.get((tid, name), 0)) / CLOCK_TICKS * 60 / seconds
    return dict(split.most_common())


def tree_pss(root):
    """Summed Pss of the tree in MB and its number of processes: the median of three samples
    a second apart."""
    samples = []
    for _ in range(3):
        tree = process_tree(root)
        samples.append((sum(pss_kb(pid) for pid in tree) / 1024, len(tree)))
        time.sleep(1)
    return sorted(samples)[1]


class LiveBench(Bench):
    shots = BINARY_DIR / "bench" / "live_room"

    def __init__(self, source):
        self.source = source
        self.site_switches = ("--live-source", source.address)
        super().__init__()

    def watch(self, program, stream):
        """Starts the program, plays the room and quits; the figures of the measured time."""
        room = ROOMS[stream]
        self.source.forget(room)
        started = time.monotonic()
        if program == "velora":
            process = self.start()
            wait_painted(lambda: self.screen.band_row() is not None, started)
            time.sleep(1)
            self.ask_for_room(program, room)
        else:
            process = self.launch_chromium(f"http://127.0.0.1:{self.site.port}/{room}")
        try:
            if not wait_until(lambda: self._played(room) > 1, START_TIMEOUT):
                raise RuntimeError(f"{program} did not play room {room}")
            time.sleep(SETTLE_SECONDS)
            first, cpu_first = self.source.latest(room), tree_cpu_seconds(process.pid)
            threads_first = tree_thread_ticks(process.pid)
            time.sleep(PLAY_SECONDS)
            last, cpu_last = self.source.latest(room), tree_cpu_seconds(process.pid)
            threads_last = tree_thread_ticks(process.pid)
            pss, processes = tree_pss(process.pid)
            self.desktop.screenshot(self.shots / f"{program}-{stream}.png")
        except Exception:
            self.desktop.screenshot(self.shots / f"{program}-{stream}-failure.png")
            raise
        finally:
            self.quit(program, process)
        wall = last[0] - first[0]
        figures = {name: last[1][name] - first[1][name]
                   for name in ("time", "frames", "dropped", "stalls")}
        return {"cpu": (cpu_last - cpu_first) * 60 / PLAY_SECONDS, "wall": wall,
                "played": figures["time"], "frames": figures["frames"],
                "dropped": 100 * figures["dropped"] / max(figures["frames"], 1),
                "stalls": figures["stalls"], "pss": pss, "processes": processes,
                "threads": thread_split(threads_first, threads_last, PLAY_SECONDS)}

    def _played(self, room):
        report = self.source.latest(room)
        return report[1]["time"] if report else 0


METRICS = (("cpu", "CPU per minute of play", "s", "{:.1f}"),
           ("dropped", "frames dropped", "%", "{:.2f}"),
           ("stalls", "stalls", "", "{:.0f}"),
           ("pss", "PSS while playing", "MB", "{:.0f}"))


def thread_medians(splits):
    """The busiest thread names of the runs with the median of their CPU per minute."""
    names = {name for split in splits for name in split}
    medians = {name: statistics.median(split.get(name, 0) for split in splits) for name in names}
    busiest = sorted(medians.items(), key=lambda item: -item[1])[:THREAD_ROWS]
    return ", ".join(f"{name} {seconds:.1f} s" for name, seconds in busiest)


def report(results, runs):
    print(f"== medians of {runs} runs (best run in brackets), {load()}")
    for stream in ROOMS:
        ratios = {}
        for key, name, unit, number in METRICS:
            figures = {program: [run[key] for run in results[program, stream]]
                       for program in PROGRAMS}
            velora, chromium = (statistics.median(figures[program]) for program in PROGRAMS)
            best_velora, best_chromium = (min(figures[program]) for program in PROGRAMS)
            ratio = f", velora/chromium {velora / chromium:.2f}" if chromium else ""
            ratios[key] = velora / chromium if chromium else None
            print(f"{stream} {name}: velora {number.format(velora)} "
                  f"({number.format(best_velora)}) {unit}, chromium "
                  f"{number.format(chromium)} ({number.format(best_chromium)}) {unit}{ratio}")
        for program in PROGRAMS:
            print(f"{stream} {program} CPU per minute by thread: "
                  + thread_medians([run["threads"] for run in results[program, stream]]))
        cpu = ratios["cpu"]
        print(f"target, {stream} CPU per minute at most 0.9x chromium's: "
              + ("met" if cpu is not None and cpu <= 0.9 else "missed"))


def main():
    runs = int(os.environ.get("RUNS", "3"))
    players = Path(os.environ["VELORA_PLAYERS_DIR"]) / "node_modules"
    clip = BINARY_DIR / "bench" / "live_room" / "clip.mp4"
    make_clip(clip)
    source = StreamSource(players, clip)
    results = {(program, stream): [] for program in PROGRAMS for stream in ROOMS}
    bench = None
    try:
        bench = LiveBench(source)
        bench.remember_login()
        for run in range(1, runs + 1):
            for stream in ROOMS:
                for program in PROGRAMS:
                    figures = bench.watch(program, stream)
                    results[program, stream].append(figures)
                    print(f"run {run} {program:8} {stream}: CPU {figures['cpu']:.1f} s/min; "
                          f"played {figures['played']:.1f} s in {figures['wall']:.1f} s; "
                          f"frames {figures['frames']}, dropped {figures['dropped']:.2f} %; "
                          f"stalls {figures['stalls']}; PSS {figures['pss']:.0f} MB in "
                          f"{figures['processes']} processes; {load()}", flush=True)
    finally:
        if bench:
            bench.close()
        source.close()
    report(results, runs)


if __name__ == "__main__":
    main()
