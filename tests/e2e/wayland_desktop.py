"""A private Wayland desktop for scenario tests: sway on its headless backend, its own
runtime folder and session bus, and the stand-in desktop services on that bus."""

import json
import os
import shutil
import subprocess
import tempfile
import unittest
from pathlib import Path

from desktop import BINARY_DIR, wait_until

STAND_IN = BINARY_DIR / "tests" / "e2e" / "velora-stand-in-desktop"
BUS_CONFIG = Path(__file__).resolve().parents[1] / "unit" / "private_session_bus.conf"
# sway will not run as root; an ordinary user's compositor serves the program all the same.
NOBODY = 65534


class WaylandDesktop:
    """sway with one headless output, a session bus that starts nothing by itself, and the
    stand-in portal (unless `portal` is off) and notification service on it. Raises SkipTest
    where the compositor cannot start. Stops everything it started."""

    def __init__(self, width=1366, height=768, portal=True):
        self.processes = []
        self.width, self.height = width, height
        self.temp = tempfile.TemporaryDirectory()
        base = Path(self.temp.name)
        self.runtime = base / "runtime"
        self.runtime.mkdir(mode=0o700)
        try:
            self._start_compositor(base)
            self._start_bus()
            self._start_services(portal)
        except BaseException:
            self.close()
            raise

    def _start_compositor(self, base):
        for tool in ("sway", "swaymsg", "grim", "setpriv"):
            if shutil.which(tool) is None:
                raise unittest.SkipTest(f"{tool} is not installed")
        config = base / "sway.config"
        config.write_text(f"output HEADLESS-1 resolution {self.width}x{self.height}\n"
                          "default_border none\n")
        command = ["sway", "-c", str(config)]
        if os.geteuid() == 0:
            os.chown(self.runtime, NOBODY, NOBODY)
            os.chmod(base, 0o755)
            command = ["setpriv", f"--reuid={NOBODY}", f"--regid={NOBODY}", "--clear-groups",
                       *command]
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": str(base),
               "XDG_RUNTIME_DIR": str(self.runtime), "WLR_BACKENDS": "headless",
               "WLR_LIBINPUT_NO_DEVICES": "1", "WLR_RENDERER": "pixman"}
        self.sway_log = open(base / "sway.log", "wb")
        self.processes.append(subprocess.Popen(command, env=env, stdout=self.sway_log,
                                               stderr=subprocess.STDOUT))
        socket = wait_until(lambda: next(self.runtime.glob("wayland-*[0-9]"), None), 10)
        ipc = wait_until(lambda: next(self.runtime.glob("sway-ipc.*.sock"), None), 10)
        if socket is None or ipc is None:
            raise unittest.SkipTest("sway did not start on its headless backend")
        self.ipc = ipc
        self.env = {"PATH": env["PATH"], "LANG": "C.UTF-8",
                    "WAYLAND_DISPLAY": str(socket), "XDG_SESSION_TYPE": "wayland",
                    "QT_QPA_PLATFORM": "wayland"}

    def _start_bus(self):
        bus = subprocess.run(["dbus-daemon", f"--config-file={BUS_CONFIG}", "--fork",
                              "--print-address=1", "--print-pid=1"],
                             capture_output=True, text=True, check=True)
        address, pid = bus.stdout.split()
        self.bus_pid = int(pid)
        self.bus_address = address

    def _start_services(self, portal):
        env = dict(self.env, DBUS_SESSION_BUS_ADDRESS=self.bus_address, QT_QPA_PLATFORM="offscreen")
        arguments = [str(STAND_IN)] + ([] if portal else ["--no-portal"])
        self.services = subprocess.Popen(arguments, env=env, stdin=subprocess.PIPE,
                                         stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                         text=True)
        self.processes.append(self.services)
        if self.services.stdout.readline().strip() != "ready":
            raise RuntimeError("the stand-in desktop services did not start")

    def press_shortcut(self):
        """The user presses the shortcut the program bound, as the portal reports it."""
        self.services.stdin.write("press\n")
        self.services.stdin.flush()

    def services_status(self):
        """How often the program bound shortcuts, and how many notifications it sent."""
        self.services.stdin.write("status\n")
        self.services.stdin.flush()
        words = self.services.stdout.readline().split()
        return {"bound": int(words[1]), "notified": int(words[3])}

    def windows(self):
        """The titles of the windows sway shows, with their sizes."""
        tree = subprocess.run(["swaymsg", "-s", str(self.ipc), "-t", "get_tree", "-r"],
                              capture_output=True, text=True, check=True).stdout
        found, pending = [], [json.loads(tree)]
        while pending:
            node = pending.pop()
            if node.get("pid") and node.get("name") is not None:
                found.append((node["name"], node["rect"]["width"], node["rect"]["height"]))
            pending.extend(node.get("nodes", []) + node.get("floating_nodes", []))
        return found

    def screenshot(self, path):
        subprocess.run(["grim", str(path)], env=self.env, check=True)

    def close(self):
        for process in reversed(self.processes):
            if process.poll() is None:
                process.terminate()
                try:
                    process.wait(5)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()
        if getattr(self, "bus_pid", None):
            try:
                os.kill(self.bus_pid, 15)
            except ProcessLookupError:
                pass
        if getattr(self, "services", None):
            self.services.stdin.close()
            self.services.stdout.close()
        if getattr(self, "sway_log", None):
            self.sway_log.close()
        self.temp.cleanup()
