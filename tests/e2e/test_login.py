"""Logging in through the login dialog against the demo site, as a user does: a wrong password,
a remembered login that the next start uses by itself, and closing the dialog."""

import time
import unittest

from demo_site import DemoSite, DEPLOYED_PORT
from desktop import Desktop, Installation, wait_until, BINARY_DIR

BANNER = "*" * 52
SHOTS = BINARY_DIR / "screenshots" / "login"
LOGIN_TITLE = "星幕秀场－用户登录"
LOGIN_PAGE = "Html/LoginDlg.htm"
# Places on the login dialog, from its top-left corner: the user name field and the caption's
# close button.
USER_NAME_FIELD = (200, 196)
CLOSE_BUTTON = (354, 16)


class LoginTest(unittest.TestCase):
    def setUp(self):
        self.desktop = Desktop()
        self.install = Installation()
        self.site = DemoSite()
        self.site.serve(self.install)
        page = self.install.program / LOGIN_PAGE
        page.write_bytes(page.read_bytes().replace(DEPLOYED_PORT, f":{self.site.port}".encode()))
        self.processes = []

    def tearDown(self):
        for process in self.processes:
            if process.poll() is None:
                process.kill()
                process.wait()
        self.site.close()
        self.desktop.close()
        self.install.close()

    def start(self):
        process = self.install.start(self.desktop)
        self.processes.append(process)
        return process

    def login_dialog(self):
        window = self.desktop.find_window(LOGIN_TITLE, timeout=30)
        self.assertIsNotNone(window, "the login dialog did not show")
        # The page inside has loaded once its fields take input; give the engine a moment.
        time.sleep(2)
        return window

    def click(self, window, place):
        self.desktop.xdotool("windowactivate", "--sync", window)
        self.desktop.xdotool("mousemove", "--window", window, str(place[0]), str(place[1]))
        self.desktop.xdotool("click", "1")

    def press(self, *keys):
        """Keys as the keyboard sends them, through the window manager to the focused window."""
        self.desktop.xdotool("key", "--delay", "60", *keys)

    def type_text(self, text):
        self.desktop.xdotool("type", "--delay", "60", text)

    def enter_login(self, name, password, remember):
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

    def assertLoggedIn(self, run):
        self.assertNotIn("关闭登录窗口", run)
        self.assertEqual(run[-1], "退出程序")

    def settings(self):
        return (self.install.program / "Velora.ini").read_text(encoding="utf-8")

    def test_remembered_login_logs_in_by_itself_at_the_next_start(self):
        first = self.start()
        self.login_dialog()
        self.desktop.screenshot(SHOTS / "login-dialog.png")

        # This user's login takes a few seconds: the progress strip shows meanwhile.
        self.enter_login("slow", "slow123", remember=True)
        time.sleep(1)
        self.desktop.screenshot(SHOTS / "progress-strip.png")
        self.assertIsNone(self.desktop.find_window(LOGIN_TITLE, timeout=0.5))

        self.assertEqual(first.wait(60), 0)
        self.assertLoggedIn(self.run_lines()[-1])
        settings = self.settings()
        self.assertIn("RememberPass=1", settings)
        self.assertIn("UserName=slow", settings)
        self.assertNotIn("slow123", settings)

        # Automatic login is the settings dialog's switch; the user turned it on there.
        (self.install.program / "Velora.ini").write_text(
            settings.replace("AotuLogin=0", "AotuLogin=1"), encoding="utf-8", newline="")
        second = self.start()
        # Nobody touches anything: the dialog fills the page and presses the button itself.
        self.assertEqual(second.wait(60), 0)
        self.assertEqual(len(self.run_lines()), 2)
        self.assertLoggedIn(self.run_lines()[-1])

    def test_wrong_password_shows_the_sites_message_and_closing_ends_the_program(self):
        process = self.start()
        self.enter_login("demo", "wrong", remember=False)

        box = self.desktop.find_window("星幕秀场")
        self.assertIsNotNone(box, "no message box was shown")
        self.desktop.screenshot(SHOTS / "wrong-password.png")
        self.desktop.key(box, "Return")

        window = self.desktop.find_window(LOGIN_TITLE)
        self.assertIsNotNone(window, "the login dialog did not come back")
        self.desktop.screenshot(SHOTS / "after-failure.png")
        self.click(window, CLOSE_BUTTON)

        self.assertEqual(process.wait(30), 0)
        self.assertEqual(self.run_lines()[-1][-2:], ["关闭登录窗口", "退出程序"])
        self.assertIn("RememberPass=0", self.settings())


if __name__ == "__main__":
    unittest.main(verbosity=2)
