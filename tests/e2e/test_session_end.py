"""The session ends the program: a termination signal while the main window shows, a hang-up
while the login dialog shows. Both end as the tray's quit does: the log closes the run, the
stale login is logged out and the cookie store keeps the last answer's cookies."""

import signal
import unittest

from desktop import BINARY_DIR
from scenario import SiteScenario


class SessionEndTest(SiteScenario):
    shots = BINARY_DIR / "screenshots" / "session-end"

    def stored_cookies(self):
        store = self.install.root / "VeloraCookies"
        return "".join(path.read_text(encoding="utf-8", errors="replace")
                       for path in store.rglob("*.txt"))

    def test_termination_with_the_main_window_logs_out_and_ends_in_order(self):
        process = self.start()
        self.enter_login("demo", "demo123")
        self.main_window()
        process.send_signal(signal.SIGTERM)
        self.assertEqual(process.wait(30), 0)

        run = self.run_lines()[-1]
        self.assertNotIn("关闭登录窗口", run)
        self.assertEqual(run[-1], "退出程序")
        self.assertTrue(self.wait_for_request("/logout.php", timeout=1), self.requests())
        # The logout's answer came a moment before the end, and still reached the file.
        self.assertIn("_mxuser=nologin", self.stored_cookies())

    def test_hang_up_at_the_login_dialog_ends_as_a_cancel(self):
        process = self.start()
        self.login_dialog()
        process.send_signal(signal.SIGHUP)
        self.assertEqual(process.wait(30), 0)

        self.assertEqual(self.run_lines()[-1][-2:], ["关闭登录窗口", "退出程序"])


if __name__ == "__main__":
    unittest.main()
