"""The Debian package as an ordinary user meets it: installed with apt, started with the velora
command on a desktop with a private session bus, used against the demo site, started again.
The user's settings and login live in the user's data folder, nothing is written under the
installation, and the engine keeps its sandbox."""

import os
import shutil
import subprocess
import tempfile
import time
import unittest
from pathlib import Path

from demo_site import DemoSite
from desktop import BINARY_DIR, Desktop, wait_until
from scenario import SiteScenario, LOGIN_TITLE, EXIT_PROMPT_TITLE, USER_NAME_FIELD

PACKAGE_ROOT = Path("/usr/lib/velora")
USER = "velora-scenario"
# The installed settings name the demo site at its usual port.
DEPLOYED_PORT = 8765
ROOM_BOX = (958, 62)
ROOM = "1001"
# A session bus of the user's own with nothing to start on demand: no credential store answers,
# so no keyring asks for a password on this desktop.
SESSION_BUS_CONFIG = """<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=/tmp</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
"""


def run(*command, **options):
    return subprocess.run(command, check=True, capture_output=True, text=True, **options)


def build_package():
    folder = BINARY_DIR / "package"
    for old in folder.glob("velora_*.deb"):
        old.unlink()
    run("cpack", "-G", "DEB", cwd=BINARY_DIR)
    return next(folder.glob("velora_*.deb"))


def tree_snapshot(root):
    """Every path under root with its size and modification time."""
    return {str(path): (path.lstat().st_size, path.lstat().st_mtime_ns)
            for path in sorted(root.rglob("*"))}


class PackagedInstallation:
    """The installed package and an ordinary user with a home of their own."""

    def __init__(self):
        self.temp = tempfile.TemporaryDirectory()
        base = Path(self.temp.name)
        base.chmod(0o755)
        self.root = PACKAGE_ROOT
        self.program = PACKAGE_ROOT / "Velora"
        self.home = base / "home"
        run("useradd", "--create-home", "--home-dir", str(self.home), "--shell", "/bin/sh", USER)
        self.runtime = base / "runtime"
        self.runtime.mkdir(mode=0o700)
        shutil.chown(self.runtime, USER, USER)
        self.bus_config = base / "session.conf"
        self.bus_config.write_text(SESSION_BUS_CONFIG, encoding="utf-8")
        self.state = self.home / ".local/share/Qn/Velora"
        self.errors = base / "stderr.txt"
        self.env_overrides = {}

    def start(self, desktop, executable="velora"):
        """The command as the desktop entry runs it, as the user, in a fresh login environment."""
        environment = [f"HOME={self.home}", f"USER={USER}", f"LOGNAME={USER}",
                       "PATH=/usr/local/bin:/usr/bin:/bin", f"DISPLAY={desktop.display}",
                       f"XDG_RUNTIME_DIR={self.runtime}", "LANG=C.UTF-8",
                       "QTWEBENGINE_CHROMIUM_FLAGS=--disable-gpu"]
        with open(self.errors, "ab") as errors:
            return subprocess.Popen(
                ["runuser", "-u", USER, "--", "env", "-i", *environment, "dbus-run-session",
                 f"--config-file={self.bus_config}", "--", executable],
                cwd="/", stdout=subprocess.DEVNULL, stderr=errors)

    def log_text(self):
        log = self.state / "Log.txt"
        return log.read_bytes().decode("utf-8", "replace") if log.exists() else ""

    def stderr_bytes(self):
        return self.errors.read_bytes() if self.errors.exists() else b""

    def user_processes(self):
        found = subprocess.run(["pgrep", "-u", USER], capture_output=True, text=True).stdout
        return [int(pid) for pid in found.split()]

    def close(self):
        subprocess.run(["pkill", "-KILL", "-u", USER], check=False)
        wait_until(lambda: not self.user_processes(), 10)
        subprocess.run(["userdel", "--remove", USER], check=False, capture_output=True)
        self.temp.cleanup()


@unittest.skipUnless(os.geteuid() == 0 and shutil.which("apt-get") and shutil.which("cpack"),
                     "installing a package needs the super user and apt")
class PackageTest(SiteScenario):
    shots = BINARY_DIR / "screenshots" / "package"
    tray = False

    def setUp(self):
        self.processes = []
        self.site = None
        self.install = None
        # Cleanups, not tearDown: they also run when a later step of the set-up fails, so no
        # display or user outlives a failed run.
        self.desktop = Desktop()
        self.addCleanup(self.desktop.close)
        self.addCleanup(self.remove_package)
        package = build_package()
        run("apt-get", "install", "-y", "-q", "--no-install-recommends", f"./{package.name}",
            cwd=package.parent, env=dict(os.environ, DEBIAN_FRONTEND="noninteractive"))
        self.installed = tree_snapshot(PACKAGE_ROOT)
        self.install = PackagedInstallation()
        self.addCleanup(self.install.close)
        self.request_log = Path(self.install.temp.name) / "requests.txt"
        self.site = DemoSite("--request-log", str(self.request_log), port=DEPLOYED_PORT)
        self.addCleanup(self.site.close)

    def tearDown(self):
        """The cleanups registered in setUp end everything, in the reverse order of their start."""

    def remove_package(self):
        subprocess.run(["apt-get", "remove", "--purge", "-y", "-q", "velora"], check=False,
                       capture_output=True, env=dict(os.environ, DEBIAN_FRONTEND="noninteractive"))
        self.assertFalse(PACKAGE_ROOT.exists(), "removing the package left its folder behind")
        self.assertFalse(Path("/usr/bin/velora").exists())

    def start(self, executable="velora"):
        process = self.install.start(self.desktop, executable)
        self.processes.append(process)
        return process

    def renderers(self):
        """Command lines and sandbox state of the user's page processes."""
        found = []
        for pid in self.install.user_processes():
            try:
                # The engine rewrites its processes' titles: one string, arguments and all.
                command = Path(f"/proc/{pid}/cmdline").read_bytes()
                status = Path(f"/proc/{pid}/status").read_text()
            except OSError:
                continue
            if b"--type=renderer" in command:
                seccomp = [line.split()[1] for line in status.splitlines()
                           if line.startswith("Seccomp:")]
                found.append((command, seccomp[0] if seccomp else None))
        return found

    def open_room(self, window):
        self.desktop.xdotool("windowactivate", "--sync", window)
        self.click_at(ROOM_BOX)
        self.type_text(ROOM)
        self.press("Return")
        self.assertTrue(self.wait_for_request(f"/{ROOM} "), "the room was not loaded")

    def test_an_ordinary_user_runs_the_installed_package_twice(self):
        entry = Path("/usr/share/applications/velora.desktop").read_text(encoding="utf-8")
        self.assertIn("Exec=velora\n", entry)
        self.assertTrue(Path("/usr/share/icons/hicolor/48x48/apps/velora.png").is_file())

        first = self.start()
        self.enter_login("demo", "demo123", remember=True)
        window = self.main_window()
        self.open_room(window)
        time.sleep(2)
        self.shot("01-room")

        renderers = wait_until(self.renderers, 10)
        self.assertTrue(renderers, "no page process runs as the user")
        for command, seccomp in renderers:
            self.assertNotIn(b"--no-sandbox", command)
            self.assertEqual(seccomp, "2", "a page process runs without the engine's sandbox")

        # The setting: the exit prompt's choice, remembered.
        self.close_with_prompt(window, remember=True)
        self.assertEqual(first.wait(60), 0)
        settings = self.settings()
        self.assertIn("ExitPrompt=0", settings)
        self.assertIn("RememberPass=1", settings)
        self.assertIn("UserName=demo", settings)

        # The second start: the remembered login fills the page, Enter logs in; the remembered
        # choice quits without asking.
        second = self.start()
        dialog = self.login_dialog()
        self.click(dialog, USER_NAME_FIELD)
        self.press("Return")
        window = self.main_window()
        self.desktop.xdotool("windowactivate", "--sync", window)
        self.press("alt+F4")
        self.assertIsNone(self.desktop.find_window(EXIT_PROMPT_TITLE, timeout=2))
        self.assertEqual(second.wait(60), 0)
        self.assertIsNone(self.desktop.find_window(LOGIN_TITLE, timeout=0.5))

        runs = self.run_lines()
        self.assertEqual(len(runs), 2, self.install.log_text())
        for lines in runs:
            self.assertNotIn("以root身份运行，已关闭浏览器沙箱", lines)
            self.assertNotIn("关闭登录窗口", lines)
            self.assertEqual(lines[-1], "退出程序")
        self.assertTrue((self.install.state / "VeloraCookies").is_dir())
        self.assertEqual(tree_snapshot(PACKAGE_ROOT), self.installed,
                         "the program wrote under its installation")


if __name__ == "__main__":
    unittest.main(verbosity=2)
