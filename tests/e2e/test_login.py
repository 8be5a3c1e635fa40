"""Logging in through the login dialog against the demo site, as a user does: a wrong password,
a remembered login that the next start uses by itself, and closing the dialog."""

import time
import unittest

from desktop import BINARY_DIR
from scenario import SiteScenario, LOGIN_TITLE, LOGIN_CLOSE_BUTTON


class LoginTest(SiteScenario):
    shots = BINARY_DIR / "screenshots" / "login"

    def assertLoggedIn(self, run):
        self.assertNotIn("关闭登录窗口", run)
        self.assertEqual(run[-1], "退出程序")

    def quit_main_window(self, process):
        """After a login the main window shows; the user quits it and the program ends."""
        self.close_with_prompt(self.main_window())
        self.assertEqual(process.wait(60), 0)

    def test_remembered_login_logs_in_by_itself_at_the_next_start(self):
        first = self.start()
        self.login_dialog()
        self.desktop.screenshot(self.shots / "login-dialog.png")

        # This user's login takes a few seconds: the progress strip shows meanwhile.
        self.enter_login("slow", "slow123", remember=True)
        time.sleep(1)
        self.desktop.screenshot(self.shots / "progress-strip.png")
        self.assertIsNone(self.desktop.find_window(LOGIN_TITLE, timeout=0.5))

        self.quit_main_window(first)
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
        self.quit_main_window(second)
        self.assertEqual(len(self.run_lines()), 2)
        self.assertLoggedIn(self.run_lines()[-1])

    def test_wrong_password_shows_the_sites_message_and_closing_ends_the_program(self):
        process = self.start()
        self.enter_login("demo", "wrong", remember=False)

        box = self.desktop.find_window("星幕秀场")
        self.assertIsNotNone(box, "no message box was shown")
        self.desktop.screenshot(self.shots / "wrong-password.png")
        self.desktop.key(box, "Return")

        window = self.desktop.find_window(LOGIN_TITLE)
        self.assertIsNotNone(window, "the login dialog did not come back")
        self.desktop.screenshot(self.shots / "after-failure.png")
        self.click(window, LOGIN_CLOSE_BUTTON)

        self.assertEqual(process.wait(30), 0)
        self.assertEqual(self.run_lines()[-1][-2:], ["关闭登录窗口", "退出程序"])
        self.assertIn("RememberPass=0", self.settings())


if __name__ == "__main__":
    unittest.main(verbosity=2)
