"""A private desktop for scenario tests: Xvfb, a window manager, and a laid-out copy of
Velora in a temporary folder with its own HOME and XDG folders."""

import os
import shutil
import subprocess
import tempfile
import time
from pathlib import Path

BINARY_DIR = Path(os.environ.get("VELORA_BINARY_DIR", Path(__file__).resolve().parents[2] / "build"))
TREE = BINARY_DIR / "tree"
PROGRAM_FOLDER = "Velora"


def wait_until(predicate, timeout=10.0, interval=0.1):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = predicate()
        if value:
            return value
        time.sleep(interval)
    return predicate()


def stat_of(path):
    """The name and the fields after it of a /proc stat file, or None when it is gone."""
    try:
        stat = Path(path).read_text()
    except OSError:
        return None
    return stat[stat.index("(") + 1:stat.rindex(")")], stat[stat.rindex(")") + 2:].split()


def process_tree(root):
    """The root process and all its descendants, by parent links in /proc."""
    children = {}
    for entry in Path("/proc").iterdir():
        stat = stat_of(entry / "stat") if entry.name.isdigit() else None
        if stat:
            children.setdefault(int(stat[1][1]), []).append(int(entry.name))
    tree, pending = [], [root]
    while pending:
        pid = pending.pop()
        tree.append(pid)
        pending.extend(children.get(pid, []))
    return tree


class Desktop:
    """Xvfb with openbox on a free display number, and a notification area when asked for;
    stops everything it started."""

    def __init__(self, width=1366, height=768, tray=False):
        self.processes = []
        self.width, self.height = width, height
        self.display = self._start_xvfb(width, height)
        self.env = dict(os.environ, DISPLAY=self.display)
        self.env.pop("QT_QPA_PLATFORM", None)
        self.processes.append(subprocess.Popen(["openbox"], env=self.env,
                                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        wait_until(lambda: self.xdotool("search", "--class", "openbox") is not None, 3)
        if tray:
            self._start_tray()

    def _start_tray(self):
        """trayer docked at the bottom right corner, with room for a few icons."""
        self.processes.append(subprocess.Popen(
            ["trayer", "--edge", "bottom", "--align", "right", "--widthtype", "pixel",
             "--width", "120", "--height", "24", "--transparent", "false", "--tint", "0x404040"],
            env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        wait_until(lambda: self.xdotool("search", "--class", "trayer") is not None, 5)

    def _start_xvfb(self, width, height):
        read_fd, write_fd = os.pipe()
        xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_fd), "-screen", "0",
                                 f"{width}x{height}x24", "-nolisten", "tcp"],
                                pass_fds=(write_fd,), stderr=subprocess.DEVNULL)
        os.close(write_fd)
        with os.fdopen(read_fd) as pipe:
            number = pipe.readline().strip()
        self.processes.append(xvfb)
        if not number:
            raise RuntimeError("Xvfb did not start")
        return f":{number}"

    def xdotool(self, *arguments):
        result = subprocess.run(["xdotool", *arguments], env=self.env, capture_output=True, text=True)
        return result.stdout.strip() if result.returncode == 0 else None

    def window_state(self, window):
        """The window manager's state of a window: "Normal", "Iconic" (minimised) or "Withdrawn"
        (hidden; also when the window has no state at all)."""
        result = subprocess.run(["xprop", "-id", window, "WM_STATE"], env=self.env,
                                capture_output=True, text=True)
        for line in result.stdout.splitlines():
            if "window state:" in line:
                return line.split(":", 1)[1].strip()
        return "Withdrawn"

    def has_icon(self, window):
        """Whether the window tells the window manager an icon (_NET_WM_ICON)."""
        result = subprocess.run(["xprop", "-id", window, "-notype", "_NET_WM_ICON"],
                                env=self.env, capture_output=True, text=True)
        return result.returncode == 0 and "=" in result.stdout

    def window_geometry(self, window):
        """X, Y, WIDTH and HEIGHT of the window on the screen."""
        found = self.xdotool("getwindowgeometry", "--shell", window) or ""
        return {key: int(value) for key, value in (item.split("=") for item in found.split())
                if key in ("X", "Y", "WIDTH", "HEIGHT")}

    def window_place(self, window):
        """The window's top-left corner on the screen."""
        geometry = self.window_geometry(window)
        return geometry["X"], geometry["Y"]

    def active_window(self):
        return self.xdotool("getactivewindow")

    def find_window(self, title, timeout=15.0):
        found = wait_until(lambda: self.xdotool("search", "--onlyvisible", "--name", f"^{title}$"), timeout)
        return found.split()[0] if found else None

    def key(self, window, *keys):
        self.xdotool("windowactivate", "--sync", window)
        self.xdotool("key", "--window", window, *keys)

    def screenshot(self, path):
        Path(path).parent.mkdir(parents=True, exist_ok=True)
        subprocess.run(["import", "-display", self.display, "-window", "root", str(path)],
                       check=False, stderr=subprocess.DEVNULL)

    def close(self):
        for process in reversed(self.processes):
            process.terminate()
            try:
                process.wait(5)
            except subprocess.TimeoutExpired:
                process.kill()


class Installation:
    """A copy of the laid-out tree in a temporary folder, started as a user would."""

    def __init__(self, folder_name="Velora 安装"):
        self.temp = tempfile.TemporaryDirectory()
        base = Path(self.temp.name)
        self.root = base / folder_name
        # Only what an installation ships: nothing a run of the build tree left behind.
        shutil.copytree(TREE, self.root, symlinks=True,
                        ignore=shutil.ignore_patterns("Log.txt", "update", "VeloraCookies"))
        self.program = self.root / PROGRAM_FOLDER
        # Where the program keeps the user's settings and its log: its own folder here.
        self.state = self.program
        self.home = base / "home"
        self.env_overrides = {
            "HOME": str(self.home),
            "XDG_CONFIG_HOME": str(self.home / ".config"),
            "XDG_DATA_HOME": str(self.home / ".local/share"),
            "XDG_CACHE_HOME": str(self.home / ".cache"),
            "XDG_RUNTIME_DIR": str(base / "runtime"),
            "QTWEBENGINE_CHROMIUM_FLAGS": "--disable-gpu",
            # No session bus: a credential store of the machine running the tests must not
            # answer (or open its password prompt on this desktop).
            "DBUS_SESSION_BUS_ADDRESS": f"unix:path={base / 'no-session-bus'}",
        }
        (base / "runtime").mkdir(mode=0o700)

    def start(self, desktop, executable="Velora"):
        env = dict(desktop.env, **self.env_overrides)
        with open(Path(self.temp.name) / "stderr.txt", "ab") as errors:
            return subprocess.Popen([str(self.program / executable)], cwd="/", env=env,
                                    stdout=subprocess.DEVNULL, stderr=errors)

    def stderr_bytes(self):
        """What the program's runs wrote to their standard error."""
        errors = Path(self.temp.name) / "stderr.txt"
        return errors.read_bytes() if errors.exists() else b""

    def log_text(self):
        log = self.state / "Log.txt"
        return log.read_bytes().decode("utf-8", "replace") if log.exists() else ""

    def close(self):
        self.temp.cleanup()
