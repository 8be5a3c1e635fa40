"""Start-up and shutdown of the laid-out program, as a user starts it."""

import shutil
import unittest
from pathlib import Path

from desktop import BINARY_DIR
from scenario import LOGIN_TITLE, DesktopScenario, SANDBOX_LOG

BANNER = "*" * 52
SHOTS = BINARY_DIR / "screenshots" / "startup"


class StartupTest(DesktopScenario):
    def setUp(self):
        super().setUp()
        # Start-up asks the site for updates: it must be there to answer.
        self.serve()

    def answer_box(self, shot_name):
        box = self.desktop.find_window("星幕秀场")
        self.assertIsNotNone(box, "no message box was shown")
        self.desktop.screenshot(SHOTS / f"{shot_name}.png")
        self.desktop.key(box, "Return")

    def assertLogLines(self, expected):
        lines = self.install.log_text().split("\r\n")
        texts = [line[20:] if line[:4].isdigit() else line for line in lines]
        self.assertEqual(texts, expected)

    def test_start_and_end_are_logged(self):
        process = self.start()
        self.close_login_dialog()
        self.assertEqual(process.wait(60), 0)
        self.assertLogLines(["", BANNER, "启动程序", *SANDBOX_LOG, "关闭登录窗口", "退出程序", "",
                             BANNER, ""])

    def test_drawing_in_software_loads_no_opengl_driver(self):
        # The engine draws in software here (as in every scenario): an OpenGL driver loaded
        # all the same would only cost memory.
        process = self.start()
        self.assertIsNotNone(self.desktop.find_window(LOGIN_TITLE, timeout=30))
        maps = Path(f"/proc/{process.pid}/maps").read_text()
        drivers = {line.split()[-1] for line in maps.splitlines()
                   if "/dri/" in line or "/libLLVM" in line or "/libGLX_" in line}
        self.assertEqual(drivers, set())
        self.close_login_dialog()
        self.assertEqual(process.wait(60), 0)

    def test_missing_settings_file_stops_start_up(self):
        (self.install.program / "Velora.ini").unlink()
        process = self.start()
        self.answer_box("missing-ini")
        self.assertEqual(process.wait(30), 0)
        self.assertLogLines(["", BANNER, "启动程序", "读取配置文件失败", "退出程序", "", BANNER, ""])

    def test_unreadable_rule_file_stops_start_up(self):
        (self.install.program / "UrlRule.xml").write_bytes(b"<urlrule><homepage url='x'>")
        process = self.start()
        self.answer_box("bad-rules")
        self.assertEqual(process.wait(30), 0)
        self.assertLogLines(["", BANNER, "启动程序", "读取规则文件失败", "退出程序", "", BANNER, ""])

    def test_log_that_cannot_be_opened_leaves_the_program_running(self):
        (self.install.program / "Log.txt").mkdir()
        process = self.start()
        self.close_login_dialog()
        self.assertEqual(process.wait(60), 0)
        self.assertEqual(list((self.install.program / "Log.txt").iterdir()), [])

    def test_second_copy_under_another_name_ends_without_logging(self):
        (self.install.program / "Velora.ini").unlink()
        first = self.start()
        self.assertIsNotNone(self.desktop.find_window("星幕秀场"))
        shutil.copy(self.install.program / "Velora", self.install.program / "Velora 副本")
        second = self.start("Velora 副本")
        self.assertEqual(second.wait(30), 0)
        self.assertEqual(self.install.log_text().count("启动程序"), 1)
        self.assertIsNone(first.poll())


if __name__ == "__main__":
    unittest.main(verbosity=2)
