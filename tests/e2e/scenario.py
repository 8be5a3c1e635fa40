"""A scenario against the demo site: a private desktop, a laid-out installation pointed at the
site, and what a user does with the login dialog and the main window."""

import os
import time
import unittest

from PIL import Image

from demo_site import DemoSite, DEPLOYED_PORT
from desktop import Desktop, Installation, wait_until

BANNER = "*" * 52
# Run as root, the program starts the engine without its sandbox and logs so before the login.
SANDBOX_LOG = ["以root身份运行，已关闭浏览器沙箱"] if os.geteuid() == 0 else []
LOGIN_TITLE = "星幕秀场－用户登录"
MAIN_TITLE = "星幕秀场"
EXIT_PROMPT_TITLE = "星幕秀场-关闭提示"
LOGIN_PAGE = "Html/LoginDlg.htm"
# Places on the login dialog, from its top-left corner: the user name field and the caption's
# close button.
USER_NAME_FIELD = (200, 196)
LOGIN_CLOSE_BUTTON = (354, 16)
# Places on the exit prompt: the "remember" box and the OK button.
EXIT_PROMPT_REMEMBER = (24, 122)
EXIT_PROMPT_OK = (219, 119)


class DesktopScenario(unittest.TestCase):
    """A private desktop (with a notification area when `tray` is set) and a laid-out
    installation; a demo site once `serve` starts one. Stops all of it afterwards.

    With `scale` the program runs with that many device pixels per pixel (QT_SCALE_FACTOR) on a
    screen as many times larger, so that it sees the screen it sees at scale 1; places given
    for scale 1 are scaled by `at`."""

    tray = False
    scale = 1

    def setUp(self):
        self.desktop = Desktop(width=round(1366 * self.scale), height=round(768 * self.scale),
                               tray=self.tray)
        self.install = Installation()
        if self.scale != 1:
            self.install.env_overrides["QT_SCALE_FACTOR"] = str(self.scale)
        self.site = None
        self.processes = []

    def tearDown(self):
        for process in self.processes:
            if process.poll() is None:
                process.kill()
                process.wait()
        if self.site:
            self.site.close()
        self.desktop.close()
        self.install.close()

    def serve(self, *switches):
        """Starts the demo site and points the installation's settings at it."""
        self.site = DemoSite(*switches)
        self.site.serve(self.install)

    def at(self, place):
        """A place given for scale 1, in the screen's pixels."""
        return (round(place[0] * self.scale), round(place[1] * self.scale))

    def start(self, executable="Velora"):
        process = self.install.start(self.desktop, executable)
        self.processes.append(process)
        return process

    def close_login_dialog(self):
        """Alt+F4 on the login dialog, through the window manager as the keyboard sends it."""
        window = self.desktop.find_window(LOGIN_TITLE, timeout=30)
        self.assertIsNotNone(window, "the login dialog was not shown")
        # On a busy machine a press right after the dialog appeared can go unseen; a user
        # presses again.
        for _ in range(3):
            self.desktop.xdotool("windowactivate", "--sync", window)
            self.desktop.xdotool("key", "alt+F4")
            if wait_until(lambda: self.desktop.find_window(LOGIN_TITLE, timeout=0) is None, 5):
                return


class SiteScenario(DesktopScenario):
    """A user of the demo site, whose requests are logged. Subclasses set `shots` (the folder
    of their screenshots), `tray` and `site_switches` for the demo site."""

    shots = None
    site_switches = ()

    def setUp(self):
        super().setUp()
        self.request_log = self.install.root.parent / "requests.txt"
        self.serve("--request-log", str(self.request_log), *self.site_switches)
        page = self.install.program / LOGIN_PAGE
        page.write_bytes(page.read_bytes().replace(DEPLOYED_PORT, f":{self.site.port}".encode()))

    def change_settings(self, *replacements):
        """Edits the installation's Velora.ini before a start: (old text, new text) pairs."""
        settings = self.settings()
        for old, new in replacements:
            settings = settings.replace(old, new)
        (self.install.program / "Velora.ini").write_text(settings, encoding="utf-8", newline="")

    def shot(self, name):
        """A screenshot into the scenario's folder, also returned as a picture."""
        path = self.shots / f"{name}.png"
        self.desktop.screenshot(path)
        return Image.open(path).convert("RGB")

    def click_at(self, place, button="1"):
        """A click at a place of the screen given for scale 1."""
        place = self.at(place)
        self.desktop.xdotool("mousemove", str(place[0]), str(place[1]))
        self.desktop.xdotool("click", button)

    # Input as a user gives it: through the window manager to the focused window.
    def click(self, window, place, button="1"):
        """A click at a place of the window given for scale 1."""
        place = self.at(place)
        self.desktop.xdotool("windowraise", window)
        self.desktop.xdotool("windowactivate", "--sync", window)
        self.desktop.xdotool("mousemove", "--window", window, str(place[0]), str(place[1]))
        self.desktop.xdotool("click", button)

    def press(self, *keys):
        self.desktop.xdotool("key", "--delay", "60", *keys)

    def type_text(self, text):
        self.desktop.xdotool("type", "--delay", "60", text)

    def login_dialog(self):
        window = self.desktop.find_window(LOGIN_TITLE, timeout=30)
        self.assertIsNotNone(window, "the login dialog did not show")
        # The page inside has loaded once its fields take input; give the engine a moment.
        time.sleep(2)
        return window

    def enter_login(self, name, password, remember=False):
        """Types into the page's fields and presses Enter in the password field."""
        window = self.login_dialog()
        self.click(window, USER_NAME_FIELD)
        self.press("ctrl+a")
        self.type_text(name)
        self.press("Tab", "ctrl+a")
        self.type_text(password)
        if remember:
            self.press("Tab", "space", "shift+Tab")
        self.press("Return")
        return window

    def main_window(self, timeout=30):
        """The main window: message boxes and the login's progress strip share its title, but
        it is the one as wide as the screen."""
        def wide_window():
            found = self.desktop.xdotool("search", "--onlyvisible", "--name", f"^{MAIN_TITLE}$")
            for window in (found or "").split():
                if self.desktop.window_geometry(window).get("WIDTH") == self.desktop.width:
                    return window
            return None
        window = wait_until(wide_window, timeout)
        self.assertIsNotNone(window, "the main window did not show")
        # Maximising and the hall page's first paint follow the window's appearance.
        time.sleep(3)
        return window

    def shown(self, window):
        """Whether the main window is on the screen (not hidden, not in the tray)."""
        found = self.desktop.xdotool("search", "--onlyvisible", "--name", f"^{MAIN_TITLE}$")
        return window in (found or "").split()

    def wait_until_hidden(self, window):
        return wait_until(lambda: not self.shown(window), 10)

    def wait_until_shown(self, window):
        return wait_until(lambda: self.shown(window), 10)

    def tray_icon_place(self):
        """The program's icon is the only one: it sits at the right end of the notification
        area, which docks at the bottom right corner."""
        found = self.desktop.xdotool("search", "--onlyvisible", "--class", "trayer")
        self.assertIsNotNone(found, "no notification area")
        geometry = self.desktop.window_geometry(found.split()[-1])
        return (geometry["X"] + geometry["WIDTH"] - 12,
                geometry["Y"] + geometry["HEIGHT"] // 2)

    def close_with_prompt(self, window, remember=False):
        """Closes the main window with the keyboard twin of its close button and confirms the
        prompt's preselected answer, quitting; ticks "remember" first when asked to."""
        self.desktop.xdotool("windowactivate", "--sync", window)
        self.press("alt+F4")
        prompt = self.desktop.find_window(EXIT_PROMPT_TITLE)
        self.assertIsNotNone(prompt, "the exit prompt did not show")
        time.sleep(0.5)
        self.desktop.screenshot(self.shots / "exit-prompt.png")
        if remember:
            self.click(prompt, EXIT_PROMPT_REMEMBER)
        self.click(prompt, EXIT_PROMPT_OK)

    def requests(self):
        """Lines of the site's request log: "METHOD target status"."""
        if not self.request_log.exists():
            return []
        return self.request_log.read_text(encoding="utf-8").splitlines()

    def wait_for_request(self, prefix, timeout=15):
        return wait_until(lambda: [line for line in self.requests()
                                   if line.split(" ", 1)[-1].startswith(prefix)], timeout)

    def run_lines(self):
        """The texts of the log lines of each run, time stamps removed."""
        runs = []
        for line in self.install.log_text().split("\r\n"):
            text = line[20:] if line[:4].isdigit() else line
            if text == "启动程序":
                runs.append([])
            elif runs and text not in ("", BANNER):
                runs[-1].append(text)
        return runs

    def settings(self):
        return (self.install.state / "Velora.ini").read_text(encoding="utf-8")
