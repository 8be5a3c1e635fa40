"""A long session of Velora on the demo site: CYCLES times a room is opened from the room box
and its tab closed again, as a user hopping between rooms does. Every SAMPLE_EVERY cycles, and
once before the first, it records for the program's whole process tree (the browser's helper
processes included): the summed proportional set size (Pss of /proc/<pid>/smaps_rollup), the
number of processes, the open file descriptors, and the X resources of the program's X client
(windows, pixmaps, all resources and the pixmaps' memory, as xrestop reports them). At the end
it compares the first tenth of the samples with the last.
"""

import os
import sys
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "tests" / "e2e"))
sys.path.insert(0, str(Path(__file__).resolve().parent))

import subprocess  # noqa: E402

from desktop import BINARY_DIR, process_tree, wait_until  # noqa: E402
from main_window import pss_kb  # noqa: E402
from scenario import SiteScenario  # noqa: E402

ROOM = "1001"
ROOM_BOX = (958, 62)
# The close box of the first tab after the hall, on the maximised window of a 1366x768 desktop.
FIRST_ROOM_CLOSE_BOX = (12 + 141 + 140 - 8, 86 + 12)
ROOM_WAIT = 30
SETTLE_SECONDS = 1.5


def descriptor_count(pids):
    count = 0
    for pid in pids:
        try:
            count += len(os.listdir(f"/proc/{pid}/fd"))
        except OSError:
            pass
    return count


X_COUNTS = ("windows", "GCs", "fonts", "pixmaps", "pictures", "glyphsets", "colormaps",
            "passive grabs", "cursors", "unknowns")


def x_resources(display, pids):
    """(windows, pixmaps, all resources, pixmap kB) of the X clients of the given processes, from
    xrestop's batch output: a "N - name ( PID: n ):" line, then "name : count" lines."""
    result = subprocess.run(["xrestop", "-display", display, "-b", "-m", "1"],
                            capture_output=True, text=True, check=False)
    totals = [0, 0, 0, 0]
    counted = False
    for line in result.stdout.splitlines():
        if "( PID:" in line:
            pid = line.rsplit("( PID:", 1)[1].strip(" ):")
            counted = pid.isdigit() and int(pid) in pids
            continue
        name, _, value = line.partition(":")
        name, value = name.strip(), value.strip().lstrip("~")
        if not counted or not value.isdigit():
            continue
        if name in X_COUNTS:
            totals[2] += int(value)
        if name == "windows":
            totals[0] += int(value)
        elif name == "pixmaps":
            totals[1] += int(value)
        elif name == "pixmap bytes":
            totals[3] += int(value) // 1024
    return tuple(totals)


class Soak(SiteScenario):
    shots = BINARY_DIR / "bench" / "soak"

    def __init__(self):
        super().__init__()
        self.setUp()

    def close(self):
        self.tearDown()

    def room_loads(self):
        return sum(1 for line in self.requests() if line.split(" ", 1)[-1].startswith(f"/{ROOM} "))

    def open_and_close_room(self, window):
        loads = self.room_loads()
        self.desktop.xdotool("windowactivate", "--sync", window)
        self.click_at(ROOM_BOX)
        self.press("ctrl+a")
        self.type_text(ROOM)
        self.press("Return")
        if not wait_until(lambda: self.room_loads() > loads, ROOM_WAIT):
            self.shot("room-not-loaded")
            raise RuntimeError("the room was not loaded")
        time.sleep(SETTLE_SECONDS)
        self.click_at(FIRST_ROOM_CLOSE_BOX)
        time.sleep(SETTLE_SECONDS)

    def sample(self, root):
        tree = process_tree(root)
        return (sum(pss_kb(pid) for pid in tree) / 1024, len(tree), descriptor_count(tree),
                *x_resources(self.desktop.display, set(tree)))


COLUMNS = ("PSS MB", "processes", "descriptors", "X windows", "X pixmaps", "X resources",
           "X pixmap kB")


def report(samples):
    """Each figure's range over the first and the last tenth of the samples, the first sample
    (before any room) left out. The memory swings by a renderer's worth as closed rooms' renderers
    give their memory back or not, so growth shows in the lows and the peaks, not in two samples."""
    later = samples[1:] if len(samples) > 2 else samples
    tenth = max(1, len(later) // 10)
    head, tail = later[:tenth], later[-tenth:]
    print(f"== cycles {head[0][0]}-{head[-1][0]} against cycles {tail[0][0]}-{tail[-1][0]}: "
          "low-high, and the change of both")
    for index, name in enumerate(COLUMNS):
        (head_low, head_high), (tail_low, tail_high) = (
            (min(values), max(values))
            for values in ([sample[index] for _, sample in part] for part in (head, tail)))
        print(f"{name}: {head_low:.1f}-{head_high:.1f} -> {tail_low:.1f}-{tail_high:.1f} "
              f"(low {tail_low - head_low:+.1f}, high {tail_high - head_high:+.1f})")


def main():
    cycles = int(os.environ.get("CYCLES", "1000"))
    every = int(os.environ.get("SAMPLE_EVERY", "10"))
    soak = Soak()
    samples = []
    try:
        process = soak.start()
        soak.enter_login("demo", "demo123")
        window = soak.main_window()
        if not soak.wait_for_request("/ 200"):
            raise RuntimeError("the hall page was not loaded")
        print("cycle " + " ".join(f"{name:>12}" for name in COLUMNS), flush=True)
        started = time.monotonic()
        for cycle in range(cycles + 1):
            if cycle % every == 0 or cycle == cycles:
                figures = soak.sample(process.pid)
                samples.append((cycle, figures))
                print(f"{cycle:5} " + " ".join(f"{value:12.1f}" for value in figures)
                      + f"   {time.monotonic() - started:6.0f} s", flush=True)
            if cycle < cycles:
                soak.open_and_close_room(window)
        soak.shot("last-cycle")
        soak.close_with_prompt(window)
        process.wait(60)
    finally:
        soak.close()
        if len(samples) > 1:
            report(samples)


if __name__ == "__main__":
    main()
