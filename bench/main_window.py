"""Velora's main window against Chromium's app mode on the same pages of the demo site: time
from process start to the painted hall page, time from asking for a room to its painted page,
and the proportional set size of the whole process tree with the hall and five rooms open.

"Painted" is seen from the outside, on the screen. Every POLL_SECONDS a few small rectangles
of the screen are read over one XCB connection (a column of pixels, a row, a 480x150 corner;
well under a millisecond of the X server's and this script's time, where starting
ImageMagick's `import` or grabbing the whole screen costs tens of milliseconds of CPU, taken
from the programs measured):
 - hall page: a row near the top carries the site's purple header band across the right part
   of the width (the left part holds the site's logo and links);
 - room page: the band's left end and the room's first card (its title) look as that room
   looked in the warm-up pass, where every page had seconds to settle. The room's video below
   is left out.

Velora starts with the remembered password and automatic login, as a returning user's does,
and is asked for rooms through its room box. Chromium opens the hall as an app window; the
rooms open as tabs of a second window through its DevTools endpoint (PUT /json/new): one
request on loopback, no new process to start.

Both programs draw in software: Velora with QTWEBENGINE_CHROMIUM_FLAGS "--disable-gpu" (as the
scenario tests start it), Chromium with the same switch on its command line. Both keep their
sandbox unless run as root: Velora then switches its own off, Chromium is given --no-sandbox.
Chromium's other switches keep it from first-run chores,
background downloads, the keyring and the infobar about --no-sandbox (--test-type), which
would push the page down; its preferences turn off the translation bubble over the page.
"""

import ctypes
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time
import urllib.request
from pathlib import Path

from PIL import Image, ImageChops

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "tests" / "e2e"))

from desktop import BINARY_DIR, process_tree, wait_until  # noqa: E402
from scenario import SiteScenario  # noqa: E402

PROGRAMS = ("velora", "chromium")
ROOMS = (1001, 1002, 1003, 1004, 1005)
ROOM_BOX = (958, 62)
USER, PASSWORD = "demo", "demo123"
POLL_SECONDS = 0.03
PAINT_TIMEOUT = 60
SETTLE_SECONDS = 4
# The site's header band runs from #5b2a9e on the left to #c03e8c on the right.
BAND_LEFT, BAND_RIGHT = (0x5B, 0x2A, 0x9E), (0xC0, 0x3E, 0x8C)
BAND_TOLERANCE = 40
BAND_SEARCH_ROWS = 300
BAND_SAMPLES = [0.40 + 0.05 * i for i in range(12)]
BAND_COLUMN = 0.70
# The part of a page compared with its settled look: the band's left end with the site's
# links, and the room's title card.
LOOK_WIDTH, LOOK_ROWS = 480, 150
LOOK_DIFFERENCE = 48
# Renderings of one page match to the pixel; one room's title differs from another's in hundreds.
LOOK_MISMATCHES = 30
CHROMIUM_SWITCHES = ["--disable-gpu", "--no-first-run", "--start-maximized",
                     "--no-default-browser-check", "--test-type", "--password-store=basic",
                     "--disable-component-update", "--disable-background-networking",
                     "--remote-debugging-port=0"]
# Chromium offers to translate the site's Chinese pages in a bubble over the page's top.
CHROMIUM_PREFERENCES = '{"translate": {"enabled": false}}'
# ENGINE_FLAGS adds switches to Velora's engine (to compare process models, for example).
ENGINE_FLAGS = os.environ.get("ENGINE_FLAGS", "")
# With CACHE_MB, each program's disk cache is filled to that many megabytes before each start,
# with entries of FILLER_KB laid out as the engine writes them.
CACHE_MB = int(os.environ.get("CACHE_MB", "0"))
FILLER_KB = 100
ENTRY_MAGIC = 0xFCFB6D1BA7725C30


class _Cookie(ctypes.Structure):
    _fields_ = [("sequence", ctypes.c_uint)]


class _ScreenIterator(ctypes.Structure):
    _fields_ = [("data", ctypes.POINTER(ctypes.c_uint32)), ("rem", ctypes.c_int),
                ("index", ctypes.c_int)]


class Screen:
    """Reads small rectangles of one X display's root window over a connection of its own:
    the server sends only the pixels asked for."""

    Z_PIXMAP = 2

    def __init__(self, display, width):
        self.width = width
        xcb = self.xcb = ctypes.CDLL("libxcb.so.1")
        xcb.xcb_connect.restype = ctypes.c_void_p
        xcb.xcb_connect.argtypes = [ctypes.c_char_p, ctypes.c_void_p]
        xcb.xcb_get_setup.restype = ctypes.c_void_p
        xcb.xcb_get_setup.argtypes = [ctypes.c_void_p]
        xcb.xcb_setup_roots_iterator.restype = _ScreenIterator
        xcb.xcb_setup_roots_iterator.argtypes = [ctypes.c_void_p]
        xcb.xcb_get_image.restype = _Cookie
        xcb.xcb_get_image.argtypes = [ctypes.c_void_p, ctypes.c_uint8, ctypes.c_uint32,
                                      ctypes.c_int16, ctypes.c_int16, ctypes.c_uint16,
                                      ctypes.c_uint16, ctypes.c_uint32]
        xcb.xcb_get_image_reply.restype = ctypes.c_void_p
        xcb.xcb_get_image_reply.argtypes = [ctypes.c_void_p, _Cookie, ctypes.c_void_p]
        xcb.xcb_get_image_data.restype = ctypes.POINTER(ctypes.c_uint8)
        xcb.xcb_get_image_data.argtypes = [ctypes.c_void_p]
        xcb.xcb_get_image_data_length.argtypes = [ctypes.c_void_p]
        xcb.xcb_disconnect.argtypes = [ctypes.c_void_p]
        self.libc = ctypes.CDLL(None)
        self.libc.free.argtypes = [ctypes.c_void_p]
        self.connection = xcb.xcb_connect(display.encode(), None)
        self.root = xcb.xcb_setup_roots_iterator(xcb.xcb_get_setup(self.connection)).data[0]

    def close(self):
        self.xcb.xcb_disconnect(self.connection)

    def grab(self, left, top, width, height):
        cookie = self.xcb.xcb_get_image(self.connection, self.Z_PIXMAP, self.root, left, top,
                                        width, height, 0xFFFFFFFF)
        reply = self.xcb.xcb_get_image_reply(self.connection, cookie, None)
        if not reply:
            raise RuntimeError("the X server did not send the screen's pixels")
        try:
            data = ctypes.string_at(self.xcb.xcb_get_image_data(reply),
                                    self.xcb.xcb_get_image_data_length(reply))
        finally:
            self.libc.free(reply)
        return Image.frombuffer("RGB", (width, height), data, "raw", "BGRX", 0, 1)

    def band_row(self):
        """The first row showing the header band, or None: rows whose pixel in one column has
        the band's colour are checked across the width."""
        column = self.grab(int(BAND_COLUMN * (self.width - 1)), 0, 1, BAND_SEARCH_ROWS).load()
        for y in range(BAND_SEARCH_ROWS):
            if self._band_colour(column[0, y], BAND_COLUMN) and self._band_across(y):
                return y
        return None

    def _band_across(self, y):
        row = self.grab(0, y, self.width, 1).load()
        return all(self._band_colour(row[int(share * (self.width - 1)), 0], share)
                   for share in BAND_SAMPLES)

    @staticmethod
    def _band_colour(pixel, share):
        expected = [left + (right - left) * share for left, right in zip(BAND_LEFT, BAND_RIGHT)]
        return all(abs(have - want) <= BAND_TOLERANCE for have, want in zip(pixel, expected))

    def look(self, top):
        return self.grab(0, top, LOOK_WIDTH, LOOK_ROWS)

    def shows(self, look):
        """Whether the screen shows a look taken earlier, as (top row, image)."""
        top, reference = look
        difference = ImageChops.difference(self.look(top), reference).convert("L")
        mismatched = sum(difference.histogram()[LOOK_DIFFERENCE + 1:])
        return mismatched <= LOOK_MISMATCHES


def wait_painted(predicate, since):
    """Seconds from `since` until predicate holds, polled every POLL_SECONDS."""
    deadline = since + PAINT_TIMEOUT
    while time.monotonic() < deadline:
        if predicate():
            return time.monotonic() - since
        time.sleep(POLL_SECONDS)
    raise RuntimeError(f"the page was not painted within {PAINT_TIMEOUT} s")


def pss_kb(pid):
    try:
        for line in Path(f"/proc/{pid}/smaps_rollup").read_text().splitlines():
            if line.startswith("Pss:"):
                return int(line.split()[1])
    except OSError:
        pass
    return 0


def settled_pss(root):
    """Summed Pss of the tree in kB and its number of processes: the median of three samples a
    second apart, once the pages had time to settle."""
    time.sleep(SETTLE_SECONDS)
    samples = []
    for _ in range(3):
        tree = process_tree(root)
        samples.append((sum(pss_kb(pid) for pid in tree), len(tree)))
        time.sleep(1)
    return sorted(samples)[1]


def load():
    return "load {:.2f} {:.2f} {:.2f}".format(*os.getloadavg())


def cache_megabytes(folder):
    return sum(path.stat().st_size for path in folder.rglob("*") if path.is_file()) / 2**20


def fill_cache(folder, megabytes):
    """Cache entries of a page's media segments, FILLER_KB each, until the folder holds
    megabytes; the engine's eviction of an earlier fill is made up for."""
    folder.mkdir(parents=True, exist_ok=True)
    body = os.urandom(FILLER_KB * 1024)
    headers = b"HTTP/1.1 200 OK\0Content-Type: video/mp2t\0Cache-Control: max-age=3600\0\0"
    number = 0
    while cache_megabytes(folder) < megabytes:
        number += 1
        entry = folder / f"fe{number:014x}_0"
        if entry.exists():
            continue
        key = f"1/0/_dk_http://127.0.0.1 http://127.0.0.1 http://127.0.0.1/hls/{number}.ts"
        head = (ENTRY_MAGIC.to_bytes(8, "little") + (5).to_bytes(4, "little")
                + len(key).to_bytes(4, "little") + bytes(8))
        entry.write_bytes(head + key.encode() + body + headers)


def alive(pid):
    return Path(f"/proc/{pid}").exists()


class Bench(SiteScenario):
    """One desktop, one demo site and one installation for every run of both programs; the
    set-up and the user's actions are the scenario tests' own."""

    shots = BINARY_DIR / "bench" / "main_window"

    def __init__(self):
        super().__init__()
        self.setUp()
        if ENGINE_FLAGS:
            self.install.env_overrides["QTWEBENGINE_CHROMIUM_FLAGS"] += " " + ENGINE_FLAGS
        self.screen = Screen(self.desktop.display, self.desktop.width)
        self.chromium_profile = Path(tempfile.mkdtemp(prefix="velora-bench-chromium-"))
        (self.chromium_profile / "Default").mkdir()
        (self.chromium_profile / "Default" / "Preferences").write_text(CHROMIUM_PREFERENCES)
        self.looks = {}

    def close(self):
        self.screen.close()
        self.tearDown()
        shutil.rmtree(self.chromium_profile, ignore_errors=True)

    def remember_login(self):
        """One login by hand with "remember" ticked; automatic login then does the rest."""
        process = self.start()
        self.enter_login(USER, PASSWORD, remember=True)
        self.close_with_prompt(self.main_window())
        process.wait(60)
        settings = self.settings()
        if "RememberPass=1" not in settings:
            raise RuntimeError("the login was not remembered")
        (self.install.program / "Velora.ini").write_text(
            settings.replace("AotuLogin=0", "AotuLogin=1"), encoding="utf-8", newline="")

    def run(self, program, warm_up=False):
        """Starts the program, opens the five rooms and quits: the seconds to the painted hall,
        those to each painted room, and the settled memory with all six pages open. The
        warm-up run records each room's look instead of timing it."""
        if CACHE_MB:
            fill_cache(self.cache_folder(program), CACHE_MB)
        cache = cache_megabytes(self.cache_folder(program))
        started = time.monotonic()
        process = self.start() if program == "velora" else self.launch_chromium()
        try:
            hall = wait_painted(lambda: self.screen.band_row() is not None, started)
            time.sleep(SETTLE_SECONDS if warm_up else 1)
            hall_look = self.current_look()
            rooms = []
            for number in ROOMS:
                asked = self.ask_for_room(program, number)
                if warm_up:
                    self.record_look(program, number, hall_look)
                else:
                    look = self.looks[program, number]
                    rooms.append(wait_painted(lambda: self.screen.shows(look), asked))
                    time.sleep(1)
            memory = settled_pss(process.pid)
            self.desktop.screenshot(self.shots / f"{program}-six-pages.png")
        except Exception:
            self.desktop.screenshot(self.shots / f"{program}-failure.png")
            raise
        finally:
            self.quit(program, process)
        return hall, rooms, memory, cache

    def cache_folder(self, program):
        """Where the program's engine keeps its disk cache entries."""
        if program == "velora":
            return self.install.root / "VeloraCookies" / "Cache" / "Cache" / "Cache_Data"
        return self.chromium_profile / "Default" / "Cache" / "Cache_Data"

    def current_look(self):
        top = self.screen.band_row()
        if top is None:
            raise RuntimeError("no page of the site is shown")
        return top, self.screen.look(top)

    def record_look(self, program, number, hall_look):
        """The room's settled look; it must differ from the hall's and the other rooms'."""
        time.sleep(SETTLE_SECONDS)
        look = self.current_look()
        earlier = [hall_look, *(self.looks[program, room] for room in ROOMS if room < number)]
        if any(self.screen.shows(other) for other in earlier):
            raise RuntimeError(f"{program} did not show room {number}")
        self.looks[program, number] = look
        look[1].save(self.shots / f"{program}-look-{number}.png")

    def ask_for_room(self, program, number):
        """Asks for the room as a user of the program does; returns when it was asked."""
        address = f"http://127.0.0.1:{self.site.port}/{number}"
        if program == "velora":
            self.desktop.xdotool("mousemove", str(ROOM_BOX[0]), str(ROOM_BOX[1]))
            self.desktop.xdotool("click", "1")
            self.type_text(str(number))
            asked = time.monotonic()
            self.press("Return")
            return asked
        request = urllib.request.Request(
            f"http://127.0.0.1:{self.devtools_port()}/json/new?{address}", method="PUT")
        asked = time.monotonic()
        with urllib.request.urlopen(request, timeout=30) as answer:
            answer.read()
        return asked

    def devtools_port(self):
        active = self.chromium_profile / "DevToolsActivePort"
        return active.read_text().split()[0]

    def launch_chromium(self, address=None):
        """Chromium's app window on the address, by default the hall."""
        (self.chromium_profile / "DevToolsActivePort").unlink(missing_ok=True)
        env = dict(self.desktop.env, **self.install.env_overrides)
        process = subprocess.Popen(
            ["chromium", f"--app={address or f'http://localhost:{self.site.port}/'}",
             f"--user-data-dir={self.chromium_profile}", *CHROMIUM_SWITCHES,
             *(["--no-sandbox"] if os.geteuid() == 0 else [])],
            env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.processes.append(process)
        return process

    def quit(self, program, process):
        """Velora quits through its exit prompt, Chromium on SIGTERM, as each does cleanly;
        whatever of its tree is left a while later is ended."""
        tree = process_tree(process.pid)
        if program == "velora":
            self.close_with_prompt(self.main_window(timeout=5))
        else:
            process.terminate()
        if not wait_until(lambda: not any(alive(pid) for pid in tree), 30):
            for pid in filter(alive, tree):
                os.kill(pid, signal.SIGKILL)
        process.wait()


METRICS = (("hall painted from process start", "s", "{:.2f}"),
           ("room painted from asking for it (mean of five rooms)", "s", "{:.2f}"),
           ("PSS with the hall and five rooms open", "MB", "{:.0f}"))


def report(results, runs):
    """The medians of the runs and their ratio, metric by metric, with the best runs beside
    them (others' work on a shared machine slows single runs); the targets, by the medians."""
    print(f"== medians of {runs} runs (best run in brackets), {load()}")
    ratios = []
    for index, (name, unit, number) in enumerate(METRICS):
        figures = {program: [run[index] for run in results[program]] for program in PROGRAMS}
        velora, chromium = (statistics.median(figures[program]) for program in PROGRAMS)
        best_velora, best_chromium = (min(figures[program]) for program in PROGRAMS)
        ratios.append(velora / chromium)
        print(f"{name}: velora {number.format(velora)} ({number.format(best_velora)}) {unit}, "
              f"chromium {number.format(chromium)} ({number.format(best_chromium)}) {unit}, "
              f"velora/chromium {ratios[-1]:.2f} ({best_velora / best_chromium:.2f})")
    for name, ratio in (("hall no slower than chromium", ratios[0]),
                        ("memory no more than chromium", ratios[2])):
        print(f"target, {name}: " + ("met" if ratio <= 1 else "missed"))


def main():
    runs = int(os.environ.get("RUNS", "3"))
    bench = Bench()
    results = {program: [] for program in PROGRAMS}
    try:
        bench.remember_login()
        for program in PROGRAMS:
            bench.run(program, warm_up=True)
        for run in range(1, runs + 1):
            for program in PROGRAMS:
                hall, rooms, (pss, processes), cache = bench.run(program)
                results[program].append((hall, statistics.mean(rooms), pss / 1024))
                print(f"run {run} {program:8}: hall {hall:.2f} s; rooms "
                      + " ".join(f"{room:.2f}" for room in rooms)
                      + f" s; PSS with six pages {pss / 1024:.0f} MB in {processes} processes"
                      + f"; disk cache at start {cache:.0f} MB; {load()}", flush=True)
    finally:
        bench.close()
    report(results, runs)


if __name__ == "__main__":
    main()
